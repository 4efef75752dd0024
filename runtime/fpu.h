// The floating-point mode of the run: invalid operation, division by zero and
// overflow fault; denormal operands, underflow and inexact results pass
// quietly; the x87 unit computes with 64-bit significands and rounds to
// nearest.
#pragma once

#include <cstdint>

namespace runtime {

inline constexpr std::uint16_t DEFAULT8087CW = 0x1332;
inline constexpr std::uint32_t MXCSR = 0x1900;

// Whether the processor has SSE: known from the start on x86-64; on 32-bit
// x86 found by DETECTSSE() in the run-time core's initialisation, so that the
// reset at entry loads the x87 control word alone there.
extern bool HASSSE;

// Re-initialises the x87 unit (dropping a pending exception) and loads
// DEFAULT8087CW and, where the processor has SSE, MXCSR.
void SYSRESETFPU();

// Asks the processor whether it has SSE.
void DETECTSSE();

}  // namespace runtime
