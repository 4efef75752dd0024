// The two number syntaxes of the input side, as pure conversions of an 8-bit
// token (already narrowed from the channel's wide characters). Neither looks
// at a channel or at INOUTRES; the readers turn "invalid" into 106.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/extended_real.h"

namespace console {

// The sign and base prefix at the start of an integer token.
struct IntegerPrefix {
  std::size_t digits_start = 0;  // index of the first unit after sign and prefix
  bool negative = false;
  std::uint32_t base = 10;  // 10 only when no base prefix was written
};

// Optional "+" or "-", then optional "$" (16), "%" (2), "&" (8), "0x" or "0X"
// (16).
IntegerPrefix INITVAL(std::string_view token);

// A 32-bit signed integer. Decimal tokens must lie in -2147483648 ..
// 2147483647; a prefixed token is any 32-bit pattern, negated in two's
// complement after "-". False for an invalid token (value untouched).
bool convert_integer_token(std::string_view token, std::int32_t& value);

// The power of ten whose one-at-a-time build always leaves the extended range:
// 10^4932 still fits (the largest extended value is about 1.19e4932), so the
// 4933rd multiplication by ten overflows, whatever the rounding on the way.
inline constexpr std::uint32_t kFirstPowerBeyondExtended = 4933;

// An exponent that reaches 2^31 no longer fits the 32-bit counter; it is held
// at 2^31 - 1 instead of wrapping, so that it still means "far beyond the
// range" (the power of ten overflows) rather than some small power.
inline constexpr std::uint32_t kExponentCeiling = 2147483647;

// An 80-bit extended real, computed in extended arithmetic (one rounding per
// operation of platform/extended_real.h) in the order that decides the last
// bit and which tokens overflow:
//   m from the digits (m * 10 + d each), divided by p = 10^(fraction digits)
//   when a point was written; q = 1 multiplied by ten e times, one
//   multiplication at a time; m * q (or m / q after "e-"); times the sign.
// The whole power is built before the rest of the token is checked, so
// "1e5000x" overflows rather than being invalid. With the overflow exception
// unmasked the overflowing multiplication is reported inside this function;
// masked, the overflow flag is left set and the value is infinite or not a
// number.
// False for an invalid token (value untouched).
bool convert_real_token(std::string_view token, platform::ExtendedReal& value);

}  // namespace console
