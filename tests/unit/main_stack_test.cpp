// The main thread's stack, found without stdio, against the C library's own
// answer. The tests run on the main thread.
#include "platform/linux/faults/main_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

namespace {

platform::StackRegion library_answer() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return {};
  const auto base = reinterpret_cast<std::uintptr_t>(low);
  return {base, base + size};
}

TEST(MainThreadStack, IsWhereTheCLibrarySaysUnderEveryStackLimit) {
  ASSERT_EQ(gettid(), getpid());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
  // Below, at and above what the stack has used so far, and none at all.
  for (rlim_t limit : {rlim_t{256} * 1024, rlim_t{8} << 20, rlim_t{1} << 30, RLIM_INFINITY}) {
    SCOPED_TRACE(limit);
    rlimit trial = saved;
    trial.rlim_cur = limit;
    if (saved.rlim_max != RLIM_INFINITY && limit > saved.rlim_max) continue;
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &trial), 0);
    const platform::StackRegion ours = platform::main_thread_stack();
    const platform::StackRegion theirs = library_answer();
    EXPECT_NE(ours.top, 0u);
    EXPECT_EQ(ours.base, theirs.base);
    EXPECT_EQ(ours.top, theirs.top);
    int local = 0;
    EXPECT_TRUE(ours.contains(reinterpret_cast<std::uintptr_t>(&local)));
  }
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &saved), 0);
}

}  // namespace
