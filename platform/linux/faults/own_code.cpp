// The executable's own code lies between the linker's marks for the start of
// the image and the end of its text. The frames of the interrupted thread are
// found by the compiler's unwinder: a library routine keeps no frame pointer,
// and only its unwind tables say where it saved the caller's. The unwinder
// starts in the signal handler, passes through the kernel's signal frame (the
// interrupted instruction comes next, marked as one that has not run) and goes
// on up. It looks its tables up without a lock, so it may run here.
#include <unwind.h>

#include "platform/common/process_memory.h"
#include "platform/linux/faults/fault_context.h"
#include "platform/linux/faults/processor_state.h"
#include "platform/thread_stack.h"

extern "C" const char __executable_start[];
extern "C" const char __etext[];

namespace platform {
namespace {

struct Search {
  std::uintptr_t interrupted;
  bool past_signal_frame = false;
  OwnCodeFrame found{};
  bool done = false;
};

_Unwind_Reason_Code visit(_Unwind_Context* frame, void* argument) {
  auto& search = *static_cast<Search*>(argument);
  int before_instruction = 0;
  const _Unwind_Ptr ip = _Unwind_GetIPInfo(frame, &before_instruction);
  if (!search.past_signal_frame) {
    search.past_signal_frame = before_instruction != 0 && ip == search.interrupted;
    return _URC_NO_REASON;
  }
  if (!is_own_code(reinterpret_cast<const void*>(ip))) return _URC_NO_REASON;
  // The frame pointer register as it stands in that routine, restored from
  // wherever the library saved it.
  search.found = {static_cast<std::uintptr_t>(_Unwind_GetGR(frame, kUnwindFramePointerRegister)),
                  reinterpret_cast<void*>(ip)};
  search.done = true;
  return _URC_END_OF_STACK;
}

}  // namespace

bool is_own_code(const void* address) {
  const auto p = reinterpret_cast<std::uintptr_t>(address);
  return p >= reinterpret_cast<std::uintptr_t>(__executable_start) &&
         p < reinterpret_cast<std::uintptr_t>(__etext);
}

// The unwinder reads the interrupted stack from its stack pointer up, and a
// fault of its own would be blocked in the handler. A stack pointer that lies
// on a stack of the thread and can be read has the whole stack above it
// readable; after a stack overflow it may not.
bool innermost_own_code_frame(const FaultContext& context, OwnCodeFrame& found) {
  const std::uintptr_t sp = saved_stack_pointer(*context.saved);
  std::uintptr_t word = 0;
  if (!stack_contains(sp, sizeof word) ||
      read_own_memory(reinterpret_cast<const void*>(sp), &word, sizeof word) != sizeof word)
    return false;
  Search search{saved_instruction_pointer(*context.saved)};
  _Unwind_Backtrace(visit, &search);
  if (search.done) found = search.found;
  return search.done;
}

}  // namespace platform
