// The edits of the interrupted state that the fault filter asks for, on any
// processor: the processor's part is in its folder (processor_state.h).
#include "platform/linux/faults/fault_context.h"

#include "platform/linux/faults/fault_stacks.h"
#include "platform/linux/faults/processor_state.h"

namespace platform {

void set_frame_pointer(FaultContext& context, std::uintptr_t frame) {
  set_saved_frame_pointer(*context.saved, frame);
}

// The kernel hands the handler a clean unit and puts the saved one back on the
// return, so the flags are cleared in the saved one.
void clear_floating_point_exceptions(FaultContext& context) {
  clear_saved_floating_point_flags(*context.saved);
}

// The entry's stack lies below what the interrupted code may still use; where
// the thread's stack has no room for what the entry needs there, or the stop
// is to have a stack of its own, it is the stop stack, started afresh only
// when it is not in use already.
bool resume_as_called(FaultContext& context, StopEntry stop, void* return_address, bool own_stack) {
  const std::uintptr_t sp = saved_stack_pointer(*context.saved);
  std::uintptr_t entry_sp = entry_stack_pointer(free_stack_top(sp));
  if (own_stack || !store_entry_frame(entry_sp, return_address)) {
    const StackRegion& spare = stop_stack();
    if (spare.contains(sp) || spare.top == 0) return false;
    entry_sp = entry_stack_pointer(spare.top);
    if (!store_entry_frame(entry_sp, return_address)) return false;
  }
  enter_stop_entry(*context.saved, entry_sp, stop, return_address);
  return true;
}

}  // namespace platform
