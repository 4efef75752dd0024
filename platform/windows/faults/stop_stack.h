// The stack the stop runs on after a stack overflow: the thread's own has no
// room left for finalising the modules and writing the report.
#pragma once

#include <cstdint>

namespace platform {

struct StopStack {
  std::uintptr_t base = 0;
  std::uintptr_t top = 0;  // 16-byte aligned; 0 when there is none
  bool contains(std::uintptr_t p) const { return top != 0 && p >= base && p <= top; }
};

// Committed once, when the fault filter is installed, and kept to the end.
void set_up_stop_stack();
const StopStack& stop_stack();

}  // namespace platform
