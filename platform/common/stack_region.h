// A stretch of memory a thread runs on as its stack, on every platform.
#pragma once

#include <cstdint>

namespace platform {

struct StackRegion {
  std::uintptr_t base = 0;
  std::uintptr_t top = 0;  // 16-byte aligned; 0 when there is none
  bool contains(std::uintptr_t p) const { return top != 0 && p >= base && p <= top; }
};

}  // namespace platform
