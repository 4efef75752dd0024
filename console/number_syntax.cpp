#include "console/number_syntax.h"

namespace console {
namespace {

// 0..15 for "0".."9", "A".."F", "a".."f"; 16 for anything else, which no base
// accepts.
std::uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return 16;
}

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

using platform::ExtendedReal;
using platform::kExtendedTen;
using platform::real_add;
using platform::real_divide;
using platform::real_from_integer;
using platform::real_multiply;

ExtendedReal digit_real(char c) {
  return real_from_integer(c - '0');
}

}  // namespace

IntegerPrefix INITVAL(std::string_view token) {
  IntegerPrefix prefix;
  std::size_t k = 0;
  if (k < token.size() && (token[k] == '+' || token[k] == '-')) {
    prefix.negative = token[k] == '-';
    ++k;
  }
  if (k < token.size()) {
    switch (token[k]) {
      case '$':
        prefix.base = 16;
        ++k;
        break;
      case '%':
        prefix.base = 2;
        ++k;
        break;
      case '&':
        prefix.base = 8;
        ++k;
        break;
      case '0':
        if (k + 1 < token.size() && (token[k + 1] == 'x' || token[k + 1] == 'X')) {
          prefix.base = 16;
          k += 2;
        }
        break;
      default:
        break;
    }
  }
  prefix.digits_start = k;
  return prefix;
}

bool convert_integer_token(std::string_view token, std::int32_t& value) {
  const IntegerPrefix prefix = INITVAL(token);
  std::size_t k = prefix.digits_start;
  while (k + 1 < token.size() && token[k] == '0') ++k;
  if (k >= token.size()) return false;

  const std::uint32_t base = prefix.base;
  const std::uint32_t limit = base != 10        ? 4294967295u
                              : prefix.negative ? 2147483648u
                                                : 2147483647u;
  std::uint32_t magnitude = 0;
  for (; k < token.size(); ++k) {
    const std::uint32_t digit = digit_value(token[k]);
    if (digit >= base) return false;
    if (magnitude > 4294967295u / base) return false;
    const std::uint32_t product = magnitude * base;
    if (limit - digit < product) return false;
    magnitude = product + digit;
  }
  // Decimal "-" and a prefixed pattern after "-" both come out as the two's
  // complement of the magnitude, read as signed: -2147483648 for the one
  // decimal magnitude beyond the positive range, -1 for "-$1" as for "$FFFFFFFF".
  if (prefix.negative) magnitude = 0u - magnitude;
  value = static_cast<std::int32_t>(magnitude);
  return true;
}

bool convert_real_token(std::string_view token, ExtendedReal& value) {
  // Each step is one operation of the real arithmetic, made where it is
  // written; an unmasked overflow is reported by the operation that raised
  // it, here and not in some later code of the caller.
  const std::size_t n = token.size();
  std::size_t k = 0;
  bool negative = false;
  if (k < n && (token[k] == '+' || token[k] == '-')) {
    negative = token[k] == '-';
    ++k;
  }

  ExtendedReal m = platform::kExtendedZero;
  bool any_digit = false;
  for (; k < n && is_decimal_digit(token[k]); ++k) {
    m = real_add(real_multiply(m, kExtendedTen), digit_real(token[k]));
    any_digit = true;
  }
  if (k < n && token[k] == '.') {
    ++k;
    ExtendedReal p = platform::kExtendedOne;
    for (; k < n && is_decimal_digit(token[k]); ++k) {
      m = real_add(real_multiply(m, kExtendedTen), digit_real(token[k]));
      p = real_multiply(p, kExtendedTen);
      any_digit = true;
    }
    m = real_divide(m, p);
  }
  if (!any_digit) return false;

  std::uint32_t exponent = 0;
  bool negative_exponent = false;
  if (k < n && (token[k] == 'E' || token[k] == 'e')) {
    ++k;
    if (k < n && (token[k] == '+' || token[k] == '-')) {
      negative_exponent = token[k] == '-';
      ++k;
    }
    if (k >= n || !is_decimal_digit(token[k])) return false;
    for (; k < n && is_decimal_digit(token[k]); ++k) {
      const auto digit = static_cast<std::uint32_t>(token[k] - '0');
      exponent =
          exponent > (kExponentCeiling - digit) / 10 ? kExponentCeiling : exponent * 10 + digit;
    }
  }

  // Past the first power beyond the range q is infinite (masked) or has
  // already faulted (unmasked), and further multiplications by ten change
  // nothing, so they are not made: a nine-digit exponent costs no more than
  // 4933 multiplications.
  const std::uint32_t multiplications =
      exponent < kFirstPowerBeyondExtended ? exponent : kFirstPowerBeyondExtended;
  ExtendedReal q = platform::kExtendedOne;
  for (std::uint32_t i = 0; i < multiplications; ++i) q = real_multiply(q, kExtendedTen);
  if (negative_exponent) {
    m = real_divide(m, q);
  } else {
    m = real_multiply(m, q);
  }

  if (k != n) return false;
  const ExtendedReal sign = negative ? platform::kExtendedMinusOne : platform::kExtendedOne;
  m = real_multiply(m, sign);
  value = m;
  return true;
}

}  // namespace console
