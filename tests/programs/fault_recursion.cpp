// Unbounded recursion through a procedure that starts with the stack check:
// the check stops the run with run-time error 202 once the stack's margin is
// reached, long before the stack itself runs out.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"
#include "tests/programs/fault_program.h"

extern "C" const char check_returns[], recursion_returns[];

namespace {

// Always true; the compiler need not see that the recursion never ends.
volatile bool g_going_on = true;
volatile char g_sink = 0;
constexpr std::uint32_t kFrameSize = 1024;

void recurse() {
  runtime::STACKCHECK(kFrameSize + 32);
  FAULT_PROGRAM_MARK(check_returns);
  volatile char frame[kFrameSize];
  frame[0] = 1;
  if (g_going_on) recurse();
  FAULT_PROGRAM_MARK(recursion_returns);
  g_sink = frame[0];
}

void block() {
  runtime::INITIALIZEUNITS();
  fault_program::tell_mark("stack_check", reinterpret_cast<const void*>(&runtime::STACKCHECK));
  fault_program::tell_mark("check_returns", check_returns);
  fault_program::tell_mark("recursion_returns", recursion_returns);
  recurse();
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
