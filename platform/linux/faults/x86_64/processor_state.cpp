// The x86-64 registers of a signal's saved state, and the instructions whose
// faults need a closer look: a privileged instruction is refused as a
// general protection fault, a division faults alike for a zero divisor and an
// overflowing quotient, and INT3 traps with the instruction pointer past it.
#include "platform/linux/faults/processor_state.h"

#include "platform/common/process_memory.h"
#include "platform/x86_instruction.h"

extern "C" void sectorsum_fault_resume();

namespace platform {
namespace {

constexpr std::uint8_t kInt3 = 0xCC;
// Code may keep data in the 128 bytes below the stack pointer without moving it.
constexpr std::uintptr_t kRedZone = 128;
constexpr std::uint16_t kX87ExceptionBits = 0x80FF;  // busy, summary, stack fault, six flags
constexpr std::uint32_t kSseExceptionFlags = 0x3F;
constexpr greg_t kDirectionFlag = 0x400;
constexpr greg_t kAlignmentCheckFlag = 0x40000;

const greg_t* registers(const ucontext_t& saved) {
  return saved.uc_mcontext.gregs;
}

GeneralRegisters general_registers(const greg_t* regs) {
  return {{static_cast<std::uint64_t>(regs[REG_RAX]), static_cast<std::uint64_t>(regs[REG_RCX]),
           static_cast<std::uint64_t>(regs[REG_RDX]), static_cast<std::uint64_t>(regs[REG_RBX]),
           static_cast<std::uint64_t>(regs[REG_RSP]), static_cast<std::uint64_t>(regs[REG_RBP]),
           static_cast<std::uint64_t>(regs[REG_RSI]), static_cast<std::uint64_t>(regs[REG_RDI]),
           static_cast<std::uint64_t>(regs[REG_R8]), static_cast<std::uint64_t>(regs[REG_R9]),
           static_cast<std::uint64_t>(regs[REG_R10]), static_cast<std::uint64_t>(regs[REG_R11]),
           static_cast<std::uint64_t>(regs[REG_R12]), static_cast<std::uint64_t>(regs[REG_R13]),
           static_cast<std::uint64_t>(regs[REG_R14]), static_cast<std::uint64_t>(regs[REG_R15])}};
}

bool divisor_not_zero(const greg_t* regs) {
  std::uint8_t bytes[kInstructionBytes];
  const auto ip = static_cast<std::uintptr_t>(regs[REG_RIP]);
  const std::size_t count = read_instruction(reinterpret_cast<const void*>(ip), bytes);
  std::uint64_t divisor = 0;
  return divisor_of(bytes, count, ip, general_registers(regs), divisor) && divisor != 0;
}

}  // namespace

// rbp, in the unwind tables' numbering of the x86-64 registers.
const int kUnwindFramePointerRegister = 6;

std::uintptr_t saved_instruction_pointer(const ucontext_t& saved) {
  return static_cast<std::uintptr_t>(registers(saved)[REG_RIP]);
}

std::uintptr_t saved_stack_pointer(const ucontext_t& saved) {
  return static_cast<std::uintptr_t>(registers(saved)[REG_RSP]);
}

void add_instruction_facts(int signal, const siginfo_t& info, const ucontext_t& saved,
                           FaultFacts& facts) {
  if (signal == SIGFPE && info.si_code == FPE_INTDIV)
    facts.divisor_not_zero = divisor_not_zero(registers(saved));
  if (signal == SIGSEGV && info.si_code == SI_KERNEL)
    facts.privileged =
        is_privileged_instruction(reinterpret_cast<const void*>(saved_instruction_pointer(saved)));
}

void* fault_instruction(int signal, const siginfo_t& info, const ucontext_t& saved) {
  auto* ip = reinterpret_cast<std::uint8_t*>(saved_instruction_pointer(saved));
  if (signal == SIGTRAP && info.si_code == SI_KERNEL) {
    std::uint8_t before = 0;
    if (read_own_memory(ip - 1, &before, 1) == 1 && before == kInt3) return ip - 1;
  }
  return ip;
}

void set_saved_frame_pointer(ucontext_t& saved, std::uintptr_t frame) {
  saved.uc_mcontext.gregs[REG_RBP] = static_cast<greg_t>(frame);
}

void clear_saved_floating_point_flags(ucontext_t& saved) {
  auto* fp = saved.uc_mcontext.fpregs;
  if (fp == nullptr) return;
  fp->swd &= static_cast<std::uint16_t>(~kX87ExceptionBits);
  fp->mxcsr &= ~kSseExceptionFlags;
}

// The entry's stack lies below the interrupted stack pointer's red zone,
// 16-byte aligned as at a call, with the return address pushed below that.
std::uintptr_t free_stack_top(std::uintptr_t sp) {
  return sp - kRedZone;
}

std::uintptr_t entry_stack_pointer(std::uintptr_t free_top) {
  return ((free_top - 16) & ~std::uintptr_t{15}) - 8;
}

bool store_entry_frame(std::uintptr_t entry_sp, void* return_address) {
  return write_own_memory(reinterpret_cast<void*>(entry_sp), &return_address,
                          sizeof return_address);
}

void enter_stop_entry(ucontext_t& saved, std::uintptr_t entry_sp, void (*stop)(void*), void*) {
  greg_t* regs = saved.uc_mcontext.gregs;
  regs[REG_RSP] = static_cast<greg_t>(entry_sp);
  regs[REG_RIP] = reinterpret_cast<greg_t>(&sectorsum_fault_resume);
  regs[REG_R11] = reinterpret_cast<greg_t>(stop);
  // As every function expects them at entry; the alignment check would make
  // the stop's first unaligned access a fault of its own.
  regs[REG_EFL] &= ~(kDirectionFlag | kAlignmentCheckFlag);
}

}  // namespace platform

// Where the thread resumes: it builds the frame that links to the faulting
// frame pointer (the return address is already in place above it) and calls
// the stop, whose address is left in r11, with that frame pointer and the
// stack aligned for a call. Nothing runs before the frame pointer is taken.
asm(R"(
    .text
    .globl sectorsum_fault_resume
    .type sectorsum_fault_resume, @function
sectorsum_fault_resume:
    .cfi_startproc
    endbr64
    movq %rbp, %rdi
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    call *%r11
    ud2
    .cfi_endproc
    .size sectorsum_fault_resume, .-sectorsum_fault_resume
)");

// The kernel enters a signal handler with the interrupted flags, the
// alignment check among them: were it set, compiled code would fault at its
// first unaligned access (a sanitizer's prologue makes some), and that fault
// is blocked here. The entry clears it before any compiled code runs, with
// aligned accesses only: the stack pointer is 8 bytes off a 16-byte boundary
// at a handler's entry.
asm(R"(
    .text
    .globl sectorsum_fault_signal_entry
    .type sectorsum_fault_signal_entry, @function
sectorsum_fault_signal_entry:
    .cfi_startproc
    endbr64
    pushfq
    .cfi_adjust_cfa_offset 8
    andl $0xFFFBFFFF, (%rsp)
    popfq
    .cfi_adjust_cfa_offset -8
    jmp sectorsum_fault_signal
    .cfi_endproc
    .size sectorsum_fault_signal_entry, .-sectorsum_fault_signal_entry
)");
