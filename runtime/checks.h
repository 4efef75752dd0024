// The checks that checked code calls. The range and overflow tests are made
// inline and call their routine only when they fail; the I/O check runs after
// every channel operation; the stack check starts every procedure but the main
// block. Each either returns or ends the run.
#pragma once

#include <cstdint>

namespace runtime {

[[noreturn]] void RANGEERROR();
[[noreturn]] void OVERFLOWERROR();
[[noreturn]] void DIVISIONERROR();
void IOCHECK();
void STACKCHECK(std::uint32_t frame_size);

// The inline range test: (value - low) against (high - low), unsigned.
inline bool out_of_range(std::int32_t value, std::int32_t low, std::int32_t high) {
  return static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(low) >
         static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
}

// The inline overflow test of a signed 32-bit addition.
inline bool add_overflows(std::int32_t a, std::int32_t b, std::int32_t& sum) {
  return __builtin_add_overflow(a, b, &sum);
}

}  // namespace runtime
