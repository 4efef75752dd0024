/*
 * Tests the faulting address against the stack pointer first, then against the lowest address the
 * size limit allows.
 */
#include "platform/linux/faults/stack_overflow.h"

namespace platform {

bool is_stack_overflow_access(std::uintptr_t address, std::uintptr_t sp, std::uintptr_t top,
                              std::uint64_t size_limit) {
  if (top == 0 || address >= top) return false;
  if (address + kStackGuardGap >= sp) return true;
  // A limit reaching below address zero would make the subtraction wrap.
  if (size_limit == UINT64_MAX || size_limit + kStackGuardGap >= top) return false;
  return address >= top - size_limit - kStackGuardGap;
}

}  // namespace platform
