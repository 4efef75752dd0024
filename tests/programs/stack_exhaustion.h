// Unbounded recursion through a procedure with a frame of `FrameSize` bytes
// and no stack check: the stack itself runs out, and the fault stops the run
// with run-time error 202 at an instruction of that procedure, the stop
// running on a stack of its own. The marks: the procedure's start and the end
// of its code, and the return point of its recursive call.
#pragma once

#include "runtime/modules.h"
#include "runtime/stop.h"
#include "tests/programs/fault_program.h"

extern "C" const char deep_ends[], deep_returns[];

// Each program has its own copy, with internal linkage: when these were
// templates of external linkage, each in a section of its own that the linker
// may fold, the PE linker (binutils 2.40) resolved the references from one
// such section to the marks in the other 0x20 and 0x2C bytes off.
namespace stack_exhaustion {
namespace {

// Always true; the compiler need not see that the recursion never ends.
volatile bool g_going_on = true;
volatile char g_sink = 0;

template <int FrameSize>
void deep() {
  volatile char frame[FrameSize];
  frame[0] = 1;
  if (g_going_on) deep<FrameSize>();
  FAULT_PROGRAM_MARK(deep_returns);
  g_sink = frame[0];
  FAULT_PROGRAM_MARK(deep_ends);
}

// The main block of such a program.
template <int FrameSize>
void block() {
  runtime::INITIALIZEUNITS();
  fault_program::tell_mark("deep_begins", reinterpret_cast<const void*>(&deep<FrameSize>));
  fault_program::tell_mark("deep_ends", deep_ends);
  fault_program::tell_mark("deep_returns", deep_returns);
  deep<FrameSize>();
  runtime::DO_EXIT();
}

}  // namespace
}  // namespace stack_exhaustion
