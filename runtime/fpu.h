// The floating-point mode of the run: invalid operation, division by zero and
// overflow fault; denormal operands, underflow and inexact results pass
// quietly; the x87 unit computes with 64-bit significands and rounds to
// nearest.
#pragma once

#include <cstdint>

namespace runtime {

inline constexpr std::uint16_t DEFAULT8087CW = 0x1332;
inline constexpr std::uint32_t MXCSR = 0x1900;

// Re-initialises the x87 unit (dropping a pending exception) and loads both
// control values.
void SYSRESETFPU();

}  // namespace runtime
