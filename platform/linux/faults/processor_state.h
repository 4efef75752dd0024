// The processor's part of a signal's saved state and of the faulting
// instruction: what the fault handler asks of it on every processor, each
// answered in the processor's folder beside this file (x86_64/, aarch64/),
// of which a build compiles its own alone.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "platform/linux/faults/fault_codes.h"

namespace platform {

std::uintptr_t saved_instruction_pointer(const ucontext_t& saved);
std::uintptr_t saved_stack_pointer(const ucontext_t& saved);

// The frame pointer register in the unwind tables' numbering.
extern const int kUnwindFramePointerRegister;

// Adds what the faulting instruction tells beyond the signal and its code (a
// privileged instruction, a division's divisor, a breakpoint instruction).
void add_instruction_facts(int signal, const siginfo_t& info, const ucontext_t& saved,
                           FaultFacts& facts);

// The instruction the fault belongs to: the interrupted one, or the trapping
// one where the processor traps past it.
void* fault_instruction(int signal, const siginfo_t& info, const ucontext_t& saved);

}  // namespace platform

// The handler as the kernel enters it: it sets up what compiled code expects
// of the processor's state and goes on in sectorsum_fault_signal.
extern "C" void sectorsum_fault_signal_entry(int signal, siginfo_t* info, void* saved);
extern "C" void sectorsum_fault_signal(int signal, siginfo_t* info, void* saved);
