// Signed 32-bit division as the processor's own instruction does it. On x86
// the division faults for a zero divisor and for INT_MIN / -1, whose
// quotient does not fit, and the fault handler makes those stops; AArch64's
// SDIV gives 0 and INT_MIN for them without a fault, so there the checked
// code tests for them itself (runtime/checked_division.h). Written out, also
// where it faults: in C++ both divisions are undefined, and the sanitized
// build would stop them before the processor could. Always inlined, so that
// the division lies in the procedure that divides.
#pragma once

#include <cstdint>

namespace platform {

#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool kIntegerDivisionFaults = true;
#else
inline constexpr bool kIntegerDivisionFaults = false;
#endif

[[gnu::always_inline]] inline std::int32_t divide(std::int32_t dividend, std::int32_t divisor) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "rm"(divisor) : "edx", "cc");
  return dividend;
#elif defined(__aarch64__)
  std::int32_t quotient;
  asm volatile("sdiv %w0, %w1, %w2" : "=r"(quotient) : "r"(dividend), "r"(divisor));
  return quotient;
#else
#error "no integer division for this processor"
#endif
}

}  // namespace platform
