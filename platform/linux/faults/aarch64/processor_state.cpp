// The AArch64 registers of a signal's saved state, and the two faults whose
// instruction says more than the signal: a system register move refused as
// undefined, and BRK. The kernel leaves the program counter on a trapping BRK,
// so every fault belongs to the instruction at the saved program counter.
#include "platform/linux/faults/processor_state.h"

#include "platform/aarch64_instruction.h"

namespace platform {
namespace {

bool instruction_at_pc(const ucontext_t& saved, bool (*is)(std::uint32_t)) {
  std::uint32_t word = 0;
  return read_aarch64_instruction(reinterpret_cast<const void*>(saved.uc_mcontext.pc), word) &&
         is(word);
}

}  // namespace

// x29, in the unwind tables' numbering of the AArch64 registers.
const int kUnwindFramePointerRegister = 29;

std::uintptr_t saved_instruction_pointer(const ucontext_t& saved) {
  return static_cast<std::uintptr_t>(saved.uc_mcontext.pc);
}

std::uintptr_t saved_stack_pointer(const ucontext_t& saved) {
  return static_cast<std::uintptr_t>(saved.uc_mcontext.sp);
}

void add_instruction_facts(int signal, const siginfo_t& info, const ucontext_t& saved,
                           FaultFacts& facts) {
  if (signal == SIGILL && info.si_code > 0)
    facts.privileged = instruction_at_pc(saved, is_aarch64_privileged_encoding);
  if (signal == SIGTRAP && info.si_code == TRAP_BRKPT)
    facts.breakpoint = instruction_at_pc(saved, is_aarch64_breakpoint_encoding);
}

void* fault_instruction(int, const siginfo_t&, const ucontext_t& saved) {
  return reinterpret_cast<void*>(saved_instruction_pointer(saved));
}

}  // namespace platform

// Nothing of the interrupted state gets in the way of compiled code here:
// AArch64 has no flag that makes an ordinary unaligned access fault at user
// level, nor a direction flag.
asm(R"(
    .text
    .globl sectorsum_fault_signal_entry
    .type sectorsum_fault_signal_entry, %function
sectorsum_fault_signal_entry:
    .cfi_startproc
    b sectorsum_fault_signal
    .cfi_endproc
    .size sectorsum_fault_signal_entry, .-sectorsum_fault_signal_entry
)");
