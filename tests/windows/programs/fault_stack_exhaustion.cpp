// Unbounded recursion through a procedure with a frame of half a page and no stack
// check: the thread's stack itself runs out (its reserve is the executable's
// stack reserve), and the fault stops the run with run-time error 202 at an
// instruction of that procedure, the stop running on a stack of its own.
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"
#include "tests/programs/fault_program.h"

extern "C" const char deep_ends[], deep_returns[];

namespace {

// Always true; the compiler need not see that the recursion never ends.
volatile bool g_going_on = true;
volatile char g_sink = 0;
constexpr int kFrameSize = 2 * 1024;

void deep() {
  volatile char frame[kFrameSize];
  frame[0] = 1;
  if (g_going_on) deep();
  FAULT_PROGRAM_MARK(deep_returns);
  g_sink = frame[0];
  FAULT_PROGRAM_MARK(deep_ends);
}

void block() {
  runtime::INITIALIZEUNITS();
  fault_program::tell_mark("deep_begins", reinterpret_cast<const void*>(&deep));
  fault_program::tell_mark("deep_ends", deep_ends);
  fault_program::tell_mark("deep_returns", deep_returns);
  deep();
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
