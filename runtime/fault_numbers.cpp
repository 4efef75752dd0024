// The rows follow the processor's own fault classes. SIGFPE carries the class
// in its si_code: the kernel reads it from the x87 status word (or MXCSR) and
// reports the first of invalid operation (stack faults included), division by
// zero, overflow, denormal operand or underflow, precision. An integer overflow
// (INTO) and a subscript fault (BOUND) do not occur in 64-bit code, but their
// codes still get their own numbers.
#include "runtime/fault_numbers.h"

#include <csignal>

namespace runtime {
namespace {

constexpr FaultRow stop(std::uint16_t number, bool reset_fpu) {
  return {false, number, reset_fpu};
}

FaultRow floating_point_row(int code) {
  switch (code) {
    case FPE_INTDIV:
    case FPE_FLTDIV:
      return stop(200, true);
    case FPE_INTOVF:
      return stop(215, false);
    case FPE_FLTOVF:
      return stop(205, true);
    case FPE_FLTUND:
      return stop(206, true);
    case FPE_FLTINV:
    case FPE_FLTRES:
      return stop(207, true);
    case FPE_FLTSUB:
      return stop(201, false);
    default:
      return stop(255, true);
  }
}

FaultRow segmentation_row(int code, const FaultFacts& facts) {
  if (facts.stack_overflow) return stop(202, false);
  if (code == SEGV_BNDERR) return stop(201, false);
  // A prefetch never needs its target; some processors still fault on one,
  // and running it again is all it takes.
  if (facts.prefetch) return {true, 0, false};
  // A privileged instruction in user mode is a general protection fault,
  // reported as SIGSEGV from the kernel itself.
  if (code == SI_KERNEL && facts.privileged) return stop(218, false);
  return stop(216, true);
}

FaultRow illegal_instruction_row(int code) {
  if (code == ILL_PRVOPC || code == ILL_PRVREG) return stop(218, false);
  return stop(216, true);
}

}  // namespace

FaultRow map_fault(int signal, int code, const FaultFacts& facts) {
  switch (signal) {
    case SIGSEGV:
      return segmentation_row(code, facts);
    case SIGBUS:
      return stop(216, true);
    case SIGILL:
      return illegal_instruction_row(code);
    case SIGFPE:
      return floating_point_row(code);
    case SIGINT:
      return stop(217, true);
    default:
      return stop(255, true);
  }
}

}  // namespace runtime
