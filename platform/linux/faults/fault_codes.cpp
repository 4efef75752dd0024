// SIGFPE carries the processor's fault class in its si_code: the kernel reads
// it from the x87 status word (or MXCSR) and reports the first of invalid
// operation (stack faults included), division by zero, overflow, denormal
// operand or underflow, precision. A division whose quotient does not fit
// (INT_MIN / -1) raises the same #DE as a division by zero, and the kernel
// says FPE_INTDIV for both: only the divisor tells them apart. An integer
// overflow (INTO) and a subscript fault (BOUND) do not occur in 64-bit code,
// but their codes are still placed.
#include "platform/linux/faults/fault_codes.h"

#include <csignal>

#include "platform/faults.h"

namespace platform {
namespace {

std::uint32_t foreign(int signal) {
  return kForeignFaultBase | static_cast<std::uint32_t>(signal);
}

std::uint32_t floating_point_code(int code, const FaultFacts& facts) {
  switch (code) {
    case FPE_INTDIV:
      return facts.divisor_not_zero ? kIntegerOverflow : kIntegerDivideByZero;
    case FPE_INTOVF:
      return kIntegerOverflow;
    case FPE_FLTDIV:
      return kFloatDivideByZero;
    case FPE_FLTOVF:
      return kFloatOverflow;
    case FPE_FLTUND:
      return kFloatUnderflow;
    case FPE_FLTINV:
      return kFloatInvalidOperation;
    case FPE_FLTRES:
      return kFloatInexactResult;
    case FPE_FLTSUB:
      return kArrayBoundsExceeded;
    default:  // sent by a process, or a class the kernel could not name
      return foreign(SIGFPE);
  }
}

std::uint32_t segmentation_code(int code, const FaultFacts& facts) {
  if (facts.stack_overflow) return kStackOverflow;
  if (code == SEGV_BNDERR) return kArrayBoundsExceeded;
  // A privileged instruction in user mode is a general protection fault,
  // reported as SIGSEGV from the kernel itself.
  if (code == SI_KERNEL && facts.privileged) return kPrivilegedInstruction;
  return kAccessViolation;
}

std::uint32_t trap_code(int code, const FaultFacts& facts) {
  if (code == SI_KERNEL) return kBreakpoint;                       // INT3
  if (code == TRAP_BRKPT && facts.breakpoint) return kBreakpoint;  // BRK
  if (code == TRAP_BRKPT || code == TRAP_TRACE) return kSingleStep;
  return foreign(SIGTRAP);
}

}  // namespace

std::uint32_t fault_code(int signal, int code, const FaultFacts& facts) {
  switch (signal) {
    case SIGSEGV:
      return segmentation_code(code, facts);
    case SIGBUS:
      // A misaligned access faults only while the alignment check flag is
      // set; any other bus error is an access to memory that is not there.
      return code == BUS_ADRALN ? kDatatypeMisalignment : kAccessViolation;
    case SIGILL:
      // AArch64 refuses a system register or a system instruction that only
      // the kernel may use as an undefined one (ILL_ILLOPC; ILL_ILLOPN under
      // qemu-user): the instruction tells. A code of 0 or below is a signal
      // sent by a process.
      return code == ILL_PRVOPC || code == ILL_PRVREG || (code > 0 && facts.privileged)
                 ? kPrivilegedInstruction
                 : kIllegalInstruction;
    case SIGFPE:
      return floating_point_code(code, facts);
    case SIGINT:
      return kControlCExit;
    case SIGTRAP:
      return trap_code(code, facts);
    default:
      return foreign(signal);
  }
}

}  // namespace platform
