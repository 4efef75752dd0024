#include "platform/linux/faults/fault_context.h"

#include <cstddef>

#include "platform/common/process_memory.h"
#include "platform/linux/faults/fault_stacks.h"

namespace platform {
namespace {

// Code may keep data in the 128 bytes below the stack pointer without moving it.
constexpr std::uintptr_t kRedZone = 128;
constexpr std::uint16_t kX87ExceptionBits = 0x80FF;  // busy, summary, stack fault, six flags
constexpr std::uint32_t kSseExceptionFlags = 0x3F;
constexpr greg_t kDirectionFlag = 0x400;
constexpr greg_t kAlignmentCheckFlag = 0x40000;

greg_t* registers(const FaultContext& context) {
  return context.saved->uc_mcontext.gregs;
}

}  // namespace

// Where the thread resumes: it builds the frame that links to the faulting
// frame pointer (the return address is already in place above it) and calls
// the stop, whose address is left in r11, with that frame pointer and the
// stack aligned for a call. Nothing runs before the frame pointer is taken.
extern "C" void sectorsum_fault_resume();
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

void set_frame_pointer(FaultContext& context, std::uintptr_t frame) {
  registers(context)[REG_RBP] = static_cast<greg_t>(frame);
}

// The kernel hands the handler a clean unit and puts the saved one back on the
// return, so the flags are cleared in the saved one.
void clear_floating_point_exceptions(FaultContext& context) {
  auto* fp = context.saved->uc_mcontext.fpregs;
  if (fp == nullptr) return;
  fp->swd &= static_cast<std::uint16_t>(~kX87ExceptionBits);
  fp->mxcsr &= ~kSseExceptionFlags;
}

// The entry's stack lies below the interrupted stack pointer's red zone,
// 16-byte aligned as at a call, with the return address pushed below that.
// The stop stack is started afresh only when it is not in use already.
bool resume_as_called(FaultContext& context, StopEntry stop, void* return_address, bool own_stack) {
  greg_t* regs = registers(context);
  const auto sp = static_cast<std::uintptr_t>(regs[REG_RSP]);
  const StackRegion& spare = stop_stack();
  std::uintptr_t entry_sp = ((sp - kRedZone - 16) & ~std::uintptr_t{15}) - 8;
  if (own_stack || !write_own_memory(reinterpret_cast<void*>(entry_sp), &return_address,
                                     sizeof return_address)) {
    if (spare.contains(sp) || spare.top == 0) return false;
    entry_sp = spare.top - 8;
    *reinterpret_cast<void**>(entry_sp) = return_address;
  }
  regs[REG_RSP] = static_cast<greg_t>(entry_sp);
  regs[REG_RIP] = reinterpret_cast<greg_t>(&sectorsum_fault_resume);
  regs[REG_R11] = reinterpret_cast<greg_t>(stop);
  // As every function expects them at entry; the alignment check would make
  // the stop's first unaligned access a fault of its own.
  regs[REG_EFL] &= ~(kDirectionFlag | kAlignmentCheckFlag);
  return true;
}

}  // namespace platform
