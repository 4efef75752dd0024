// The recursion of tests/programs/stack_exhaustion.h on Windows, where the
// thread's stack is the executable's stack reserve. The frame is half a page:
// a frame of a page or more is probed first by the compiler's stack probe, a
// routine of its own, which would then be the one to fault.
#include "runtime/entry.h"
#include "tests/programs/stack_exhaustion.h"

int main() {
  runtime::EXE_ENTRY(stack_exhaustion::block<2 * 1024>);
}
