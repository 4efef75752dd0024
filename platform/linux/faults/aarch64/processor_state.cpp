// The AArch64 registers of a signal's saved state, and the two faults whose
// instruction says more than the signal: a system register move refused as
// undefined, and BRK. The kernel leaves the program counter on a trapping BRK,
// so every fault belongs to the instruction at the saved program counter.
#include "platform/linux/faults/processor_state.h"

#include <cstddef>
#include <cstring>

#include "platform/aarch64_instruction.h"
#include "platform/common/process_memory.h"

extern "C" void sectorsum_fault_resume();

namespace platform {
namespace {

// The frame record an AArch64 function stores: the caller's frame pointer and
// the return address, 16 bytes, below a 16-byte aligned stack pointer.
constexpr std::uintptr_t kFrameRecord = 16;
constexpr int kFramePointer = 29;
constexpr int kLinkRegister = 30;
// The stop's address for the entry below, in a register the procedure call
// standard leaves to the linker's veneers, and so free at any instruction.
constexpr int kStopRegister = 16;

// The saved state's extra records (the floating-point and vector registers
// among them) follow one another in __reserved, each headed by a magic number
// and its size; a zero magic ends them.
constexpr std::uint32_t kFpsimdMagic = 0x46508001;
constexpr std::size_t kFpsrOffset = 8;
// FPSR's cumulative exception flags: invalid operation, division by zero,
// overflow, underflow, inexact, input denormal.
constexpr std::uint32_t kFpsrExceptionFlags = 0x9F;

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

void set_saved_frame_pointer(ucontext_t& saved, std::uintptr_t frame) {
  saved.uc_mcontext.regs[kFramePointer] = frame;
}

// FPSR lies in the floating-point record of the saved state.
void clear_saved_floating_point_flags(ucontext_t& saved) {
  unsigned char* record = saved.uc_mcontext.__reserved;
  const unsigned char* end = record + sizeof saved.uc_mcontext.__reserved;
  while (record + 8 <= end) {
    std::uint32_t magic = 0, size = 0;
    std::memcpy(&magic, record, 4);
    std::memcpy(&size, record + 4, 4);
    if (magic == 0 || size < 8 || size > static_cast<std::size_t>(end - record)) return;
    if (magic == kFpsimdMagic) {
      std::uint32_t fpsr = 0;
      std::memcpy(&fpsr, record + kFpsrOffset, 4);
      fpsr &= ~kFpsrExceptionFlags;
      std::memcpy(record + kFpsrOffset, &fpsr, 4);
      return;
    }
    record += size;
  }
}

// AArch64 code keeps nothing below the stack pointer; the entry stores its
// frame record right below its stack pointer, where the stack must have room
// for it.
std::uintptr_t free_stack_top(std::uintptr_t sp) {
  return sp;
}

std::uintptr_t entry_stack_pointer(std::uintptr_t free_top) {
  return free_top & ~std::uintptr_t{15};
}

bool store_entry_frame(std::uintptr_t entry_sp, void*) {
  const unsigned char room[kFrameRecord] = {};
  return write_own_memory(reinterpret_cast<void*>(entry_sp - kFrameRecord), room, sizeof room);
}

void enter_stop_entry(ucontext_t& saved, std::uintptr_t entry_sp, void (*stop)(void*),
                      void* return_address) {
  saved.uc_mcontext.sp = entry_sp;
  saved.uc_mcontext.pc = reinterpret_cast<std::uintptr_t>(&sectorsum_fault_resume);
  saved.uc_mcontext.regs[kLinkRegister] = reinterpret_cast<std::uintptr_t>(return_address);
  saved.uc_mcontext.regs[kStopRegister] = reinterpret_cast<std::uintptr_t>(stop);
}

}  // namespace platform

// Where the thread resumes: entered with the faulting frame pointer in x29,
// the return address in x30 and the stop in x16. It stores the frame record
// that links to the faulting frame and returns there, and calls the stop with
// that frame pointer. Nothing runs before the frame pointer is taken.
asm(R"(
    .text
    .globl sectorsum_fault_resume
    .type sectorsum_fault_resume, %function
sectorsum_fault_resume:
    .cfi_startproc
    mov x0, x29
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    .cfi_offset x29, -16
    .cfi_offset x30, -8
    mov x29, sp
    .cfi_def_cfa_register x29
    blr x16
    udf #0
    .cfi_endproc
    .size sectorsum_fault_resume, .-sectorsum_fault_resume
)");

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
