// Which exception code a signal stands for. A fault arrives as a signal with
// its si_code; for a few signals the faulting instruction or address decides
// more (an access in the stack's guard region, a privileged instruction, a
// division whose divisor was not zero), and the signal handler finds that out
// before asking here.
#pragma once

#include <cstdint>

namespace platform {

// What the handler learned about the fault besides its signal and code.
struct FaultFacts {
  bool stack_overflow = false;  // SIGSEGV: the access lies in or below the stack's guard region
  // SIGSEGV from the kernel (x86-64), SIGILL from the processor (AArch64):
  // the faulting instruction is one that only the kernel may run.
  bool privileged = false;
  bool divisor_not_zero = false;  // SIGFPE: the faulting division's divisor was not 0
  // SIGTRAP TRAP_BRKPT: the trapping instruction is the processor's breakpoint
  // instruction (AArch64's BRK; x86-64's INT3 comes as SI_KERNEL).
  bool breakpoint = false;
};

std::uint32_t fault_code(int signal, int code, const FaultFacts& facts);

}  // namespace platform
