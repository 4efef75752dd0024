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

void set_saved_frame_pointer(ucontext_t& saved, std::uintptr_t frame);

// Clears the exception flags of the saved floating-point state.
void clear_saved_floating_point_flags(ucontext_t& saved);

// Where the entry that calls the stop (fault_context.cpp) gets its stack:
// the highest address below `sp` that the interrupted code may still be
// using; the entry's stack pointer below a free top; and what the entry needs
// stored there before it runs (true when it could be stored).
std::uintptr_t free_stack_top(std::uintptr_t sp);
std::uintptr_t entry_stack_pointer(std::uintptr_t free_top);
bool store_entry_frame(std::uintptr_t entry_sp, void* return_address);

// The saved state set to go on in the entry, at `entry_sp`, which calls
// `stop` as if `return_address` had called it.
void enter_stop_entry(ucontext_t& saved, std::uintptr_t entry_sp, void (*stop)(void*),
                      void* return_address);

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
