// Which run-time error a fault becomes. A fault arrives as a signal with its
// si_code; for a few signals the faulting instruction or address decides more
// (a prefetch, a privileged instruction, an access in the stack's guard
// region), and the fault handler finds that out before asking here.
#pragma once

#include <cstdint>

namespace runtime {

// What the handler learned about the fault besides its signal and code. Only
// SIGSEGV uses them.
struct FaultFacts {
  bool stack_overflow = false;  // the access lies in or below the stack's guard region
  bool prefetch = false;        // the faulting instruction is a prefetch
  bool privileged = false;      // the faulting instruction is a privileged one
};

struct FaultRow {
  bool dismissed;        // resume the instruction as if nothing happened
  std::uint16_t number;  // the run-time error number otherwise
  bool reset_fpu;        // reset the floating-point unit before the stop
};

FaultRow map_fault(int signal, int code, const FaultFacts& facts);

}  // namespace runtime
