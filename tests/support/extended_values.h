// Test values of the extended format written as the compiler's long double
// literals, on any processor: the conversions go through the value (frexp and
// ldexp), not the bytes, so they hold where long double is the x87 format and
// where it is wider (every extended value is one of IEEE binary128's too).
#pragma once

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>

#include "platform/extended_real.h"

namespace test_values {

inline platform::ExtendedReal extended(long double v) {
  const bool negative = std::signbit(v);
  if (std::isnan(v)) return platform::extended_from_parts(negative, 0x7FFF, 0xC000000000000000);
  if (std::isinf(v))
    return platform::extended_from_parts(negative, 0x7FFF, platform::kExtendedIntegerBit);
  if (v == 0) return platform::extended_from_parts(negative, 0, 0);
  int e = 0;
  const long double fraction = std::frexp(std::fabs(v), &e);  // in [0.5, 1)
  int biased = e - 1 + platform::kExtendedBias;
  int shift = 64;
  if (biased < 1) {
    shift -= 1 - biased;
    biased = 0;
  }
  // Exact where long double is the extended format; where it is wider, the
  // bits beyond the 64th are rounded off to nearest, ties to even.
  const long double scaled = std::ldexp(fraction, shift);
  const long double whole = std::floor(scaled);
  const long double rest = scaled - whole;
  auto significand = static_cast<std::uint64_t>(whole);
  if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of the top bit
      significand = platform::kExtendedIntegerBit;
      ++biased;
    } else if (biased == 0 && significand == platform::kExtendedIntegerBit) {
      biased = 1;  // a denormal rounded up to the smallest normal value
    }
  }
  return platform::extended_from_parts(negative, static_cast<std::uint16_t>(biased), significand);
}

inline long double long_double_of(platform::ExtendedReal x) {
  const bool negative = platform::extended_negative(x);
  const int biased = platform::extended_biased_exponent(x);
  long double magnitude;
  if (biased == platform::kExtendedSpecialExponent)
    magnitude = (x.significand << 1) == 0 ? INFINITY : NAN;
  else
    magnitude = std::ldexp(static_cast<long double>(x.significand),
                           (biased == 0 ? 1 : biased) - platform::kExtendedBias - 63);
  return negative ? -magnitude : magnitude;
}

}  // namespace test_values

namespace platform {

// How GoogleTest shows an extended value: its bits and its value.
inline void PrintTo(const ExtendedReal& x, std::ostream* os) {
  *os << std::hex << std::setfill('0') << std::setw(4) << x.sign_exponent << ':' << std::setw(16)
      << x.significand << std::dec << " (" << test_values::long_double_of(x) << ")";
}

}  // namespace platform
