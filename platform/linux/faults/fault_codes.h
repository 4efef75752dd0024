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
  bool stack_overflow = false;    // SIGSEGV: the access lies in or below the stack's guard region
  bool privileged = false;        // SIGSEGV: the faulting instruction is a privileged one
  bool divisor_not_zero = false;  // SIGFPE: the faulting division's divisor was not 0
};

std::uint32_t fault_code(int signal, int code, const FaultFacts& facts);

}  // namespace platform
