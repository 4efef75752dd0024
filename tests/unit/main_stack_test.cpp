// The main thread's stack, found without stdio, against the C library's own
// answer. The tests run on the main thread.
#include "platform/linux/faults/main_stack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Puts the stack size limit back however the test ends.
class StackLimit {
 public:
  StackLimit() { getrlimit(RLIMIT_STACK, &saved_); }
  ~StackLimit() { setrlimit(RLIMIT_STACK, &saved_); }
  bool set(rlim_t limit) {
    if (saved_.rlim_max != RLIM_INFINITY && limit > saved_.rlim_max) return false;
    rlimit trial = saved_;
    trial.rlim_cur = limit;
    return setrlimit(RLIMIT_STACK, &trial) == 0;
  }

 private:
  rlimit saved_{};
};

TEST(MainThreadStack, IsWhereTheCLibrarySaysUnderEveryStackLimit) {
  ASSERT_EQ(gettid(), getpid());
  StackLimit limits;
  // A small limit and the usual one decide the size; a large one or none
  // leaves it to the mapping below the stack.
  for (rlim_t limit : {rlim_t{256} * 1024, rlim_t{8} << 20, rlim_t{1} << 40, RLIM_INFINITY}) {
    SCOPED_TRACE(limit);
    if (!limits.set(limit)) continue;
    const platform::StackRegion ours = platform::main_thread_stack();
    const platform::StackRegion theirs = platform::library_thread_stack();
    EXPECT_NE(ours.top, 0u);
    EXPECT_EQ(ours.base, theirs.base);
    EXPECT_EQ(ours.top, theirs.top);
    int local = 0;
    EXPECT_TRUE(ours.contains(reinterpret_cast<std::uintptr_t>(&local)));
  }
}

}  // namespace
