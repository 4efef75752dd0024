// Unbounded recursion through a procedure with a big frame and no stack
// check (tests/programs/stack_exhaustion.h). The stack size limit is set to
// 8 MiB first, so that the depth does not hang on the limit the test was
// started with.
#include <sys/resource.h>

#include "runtime/entry.h"
#include "tests/programs/stack_exhaustion.h"

int main() {
  constexpr rlim_t kStackLimit = 8 * 1024 * 1024;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur > kStackLimit) {
    limit.rlim_cur = kStackLimit;
    setrlimit(RLIMIT_STACK, &limit);
  }
  runtime::EXE_ENTRY(stack_exhaustion::block<64 * 1024>);
}
