// Anonymous memory with an inaccessible page below it (map_stack_region()),
// mapped at installation: nothing has to be mapped while the stop runs.
#include "platform/common/stop_stack.h"

#include <cstddef>

#include "platform/linux/faults/fault_stacks.h"

namespace platform {
namespace {

// The stop after a stack overflow finalises the modules and writes the
// report with its back-trace: far more than the handler needs.
constexpr std::size_t kStopStackSize = 1024 * 1024;

StackRegion g_stop_stack;

}  // namespace

void set_up_stop_stack() {
  if (g_stop_stack.top == 0) g_stop_stack = map_stack_region(kStopStackSize);
}

const StackRegion& stop_stack() {
  return g_stop_stack;
}

}  // namespace platform
