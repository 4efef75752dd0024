#include "platform/thread_stack.h"

#include "platform/common/stop_stack.h"
#include "platform/linux/faults/fault_stacks.h"

namespace platform {

// The stack is 16-byte aligned at a call; the saved frame pointer lies right
// below the return address.
const std::uintptr_t kFrameAlignment = 16;

bool stack_contains(std::uintptr_t address, std::size_t size) {
  const auto inside = [&](const StackRegion& s) {
    return s.top != 0 && address >= s.base && address <= s.top && size <= s.top - address;
  };
  return inside(own_stack()) || inside(stop_stack());
}

}  // namespace platform
