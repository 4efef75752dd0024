#include "platform/linux/faults/fault_context.h"

#include <cstddef>
#include <cstring>

#include "platform/common/process_memory.h"
#include "platform/linux/faults/fault_stacks.h"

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

}  // namespace

// Where the thread resumes: entered with the faulting frame pointer in x29,
// the return address in x30 and the stop in x16. It stores the frame record
// that links to the faulting frame and returns there, and calls the stop with
// that frame pointer. Nothing runs before the frame pointer is taken.
extern "C" void sectorsum_fault_resume();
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

void set_frame_pointer(FaultContext& context, std::uintptr_t frame) {
  context.saved->uc_mcontext.regs[kFramePointer] = frame;
}

// The kernel puts the saved registers back on the return, FPSR among them.
void clear_floating_point_exceptions(FaultContext& context) {
  unsigned char* record = context.saved->uc_mcontext.__reserved;
  const unsigned char* end = record + sizeof context.saved->uc_mcontext.__reserved;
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

// AArch64 code keeps nothing below the stack pointer, so the entry's frame
// record goes right below it, where the stack must have room for it. The
// stop stack is started afresh only when it is not in use already.
bool resume_as_called(FaultContext& context, StopEntry stop, void* return_address, bool own_stack) {
  auto& saved = context.saved->uc_mcontext;
  const auto sp = static_cast<std::uintptr_t>(saved.sp);
  const StackRegion& spare = stop_stack();
  std::uintptr_t entry_sp = sp & ~std::uintptr_t{15};
  const unsigned char room[kFrameRecord] = {};
  if (own_stack ||
      !write_own_memory(reinterpret_cast<void*>(entry_sp - kFrameRecord), room, sizeof room)) {
    if (spare.contains(sp) || spare.top == 0) return false;
    entry_sp = spare.top;
  }
  saved.sp = entry_sp;
  saved.pc = reinterpret_cast<std::uintptr_t>(&sectorsum_fault_resume);
  saved.regs[kLinkRegister] = reinterpret_cast<std::uintptr_t>(return_address);
  saved.regs[kStopRegister] = reinterpret_cast<std::uintptr_t>(stop);
  return true;
}

}  // namespace platform
