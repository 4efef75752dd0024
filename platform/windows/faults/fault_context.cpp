// Editing the saved context of a 32-bit thread. The context lies on the
// faulting thread's stack, just below its stack pointer, together with the
// exception record: nothing may be written there while the filter runs. So
// the thread is sent to a small routine that builds the stop's frame itself,
// once the context is back in place.
#include "platform/windows/faults/fault_context.h"

#include <cstddef>

#include "platform/common/stop_stack.h"
#include "platform/faults.h"

namespace platform {
namespace {

constexpr WORD kX87ExceptionBits = 0x80FF;  // busy, summary, stack fault, six flags
constexpr DWORD kSseExceptionFlags = 0x3F;
constexpr DWORD kDirectionFlag = 0x400;
constexpr DWORD kAlignmentCheckFlag = 0x40000;
// Where FXSAVE keeps the status word and MXCSR in the extended registers.
constexpr std::size_t kFxsaveStatusWord = 2;
constexpr std::size_t kFxsaveMxcsr = 24;

}  // namespace

// Where the thread resumes, with the stop in eax and the return address in
// edx: it aligns the stack as a call leaves it, pushes the return address,
// builds the frame that links to the faulting frame pointer and calls the stop
// with that frame pointer.
extern "C" void sectorsum_fault_resume() asm("sectorsum_fault_resume");
asm(R"(
    .text
    .globl sectorsum_fault_resume
sectorsum_fault_resume:
    andl $-16, %esp
    pushl %edx
    movl %ebp, %ecx
    pushl %ebp
    movl %esp, %ebp
    subl $4, %esp
    pushl %ecx
    call *%eax
    ud2
)");

void set_frame_pointer(FaultContext& context, std::uintptr_t frame) {
  context.saved->Ebp = static_cast<DWORD>(frame);
}

void clear_floating_point_exceptions(FaultContext& context) {
  CONTEXT& c = *context.saved;
  c.FloatSave.StatusWord &= ~static_cast<DWORD>(kX87ExceptionBits);
  if ((c.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    auto* status = reinterpret_cast<WORD*>(c.ExtendedRegisters + kFxsaveStatusWord);
    *status &= static_cast<WORD>(~kX87ExceptionBits);
    auto* mxcsr = reinterpret_cast<DWORD*>(c.ExtendedRegisters + kFxsaveMxcsr);
    *mxcsr &= ~kSseExceptionFlags;
  }
}

// On its own stack the stop starts at the top of the stop stack, unless the
// stop is already running there (a fault of the stop itself after a stack
// overflow: then there is no stack left for it).
bool resume_as_called(FaultContext& context, StopEntry stop, void* return_address, bool own_stack) {
  CONTEXT& c = *context.saved;
  if (own_stack) {
    const StackRegion& spare = stop_stack();
    if (spare.top == 0 || spare.contains(c.Esp)) return false;
    c.Esp = static_cast<DWORD>(spare.top);
  }
  c.Eax = reinterpret_cast<DWORD>(stop);
  c.Edx = reinterpret_cast<DWORD>(return_address);
  c.Eip = reinterpret_cast<DWORD>(&sectorsum_fault_resume);
  c.EFlags &= ~(kDirectionFlag | kAlignmentCheckFlag);
  return true;
}

}  // namespace platform
