// Any token, run through both number syntaxes, ends as a value, as invalid
// (what the readers turn into 106) or as an extended overflow (what faults as
// 205 in the run's floating-point mode): never a crash, a hang or a value that
// disagrees with an independent reading of the same token.
//
// Overflow is kept masked here and read back from the exception flags, so
// that an overflowing token is an outcome and not the end of the fuzzer.
#include <fenv.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "console/number_syntax.h"
#include "platform/extended_real.h"
#include "tests/support/extended_values.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view token) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(token.size()), token.data());
  std::abort();
}

void check(bool ok, const char* what, std::string_view token) {
  if (!ok) fail(what, token);
}

// The integer syntax read another way: a grammar, then the value in 64 bits
// and the range by the kind of token.
void check_integer(std::string_view token) {
  static const std::regex grammar(
      R"(([+-]?)(?:(\$)([0-9A-Fa-f]+)|(%)([01]+)|(&)([0-7]+)|(0[xX])([0-9A-Fa-f]+)|([0-9]+)))");
  std::int32_t value = 0x5A5A5A5A;
  const bool valid = console::convert_integer_token(token, value);

  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(token.begin(), token.end(), m, grammar)) {
    check(!valid, "integer accepted against the grammar", token);
    check(value == 0x5A5A5A5A, "invalid integer changed its target", token);
    return;
  }
  const bool negative = m[1].str() == "-";
  // Groups 2, 4, 6, 8: the prefix; the group after each: its digits; 10: decimal.
  const int bases[] = {16, 2, 8, 16};
  int base = 10;
  std::string digits = m[10].str();
  for (int k = 0; k < 4; ++k) {
    if (m[2 + 2 * k].matched) {
      base = bases[k];
      digits = m[3 + 2 * k].str();
    }
  }
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (magnitude > (std::uint64_t{1} << 33)) break;  // beyond every limit already
  }
  const std::uint64_t limit = base != 10 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  if (magnitude > limit) {
    check(!valid, "integer beyond its limit accepted", token);
    return;
  }
  check(valid, "integer in range refused", token);
  const std::int64_t wide =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xFFFFFFFF));
  check(value == expected, "integer value differs", token);
}

// The real syntax: a grammar decides validity; the C library's own decimal
// conversion (correctly rounded) bounds the value, which the step-by-step
// evaluation may miss by a few hundred units in the last place at most.
void check_real(std::string_view token) {
  static const std::regex grammar(R"([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE]([+-]?)([0-9]+))?)");
  platform::clear_real_exception_flags();
  const platform::ExtendedReal sentinel = test_values::extended(-12345.0L);
  platform::ExtendedReal target = sentinel;
  const bool valid = console::convert_real_token(token, target);
  const bool overflow = (platform::real_exception_flags() & platform::kRealOverflow) != 0;
  platform::clear_real_exception_flags();
  const long double value = test_values::long_double_of(target);

  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(token.begin(), token.end(), m, grammar)) {
    // An overflow is possible before the rest of the token is looked at;
    // either way the token is refused and the target kept.
    check(!valid, "real accepted against the grammar", token);
    check(target == sentinel, "invalid real changed its target", token);
    return;
  }
  check(valid, "real of the grammar refused", token);

  std::uint64_t exponent = 0;
  for (char c : m[2].str()) {
    exponent = exponent * 10 + static_cast<std::uint64_t>(c - '0');
    if (exponent > 100000) break;
  }
  if (exponent >= console::kFirstPowerBeyondExtended) {
    check(overflow, "power of ten beyond the range did not overflow", token);
    return;
  }
  const std::string text(token);
  const long double reference = std::strtold(text.c_str(), nullptr);
  if (overflow) {
    check(std::fabs(reference) > 1.18e4932L || std::isinf(reference),
          "overflow of a value inside the range", token);
    return;
  }
  check(std::isfinite(value), "no overflow but not a finite value", token);
  if (std::fabs(reference) >= 1e-4900L) {
    const long double error = std::fabs(value - reference) / std::fabs(reference);
    check(error < 1e-15L, "real value too far from the decimal value", token);
  } else {
    check(std::fabs(value) < 1e-4899L, "tiny real not tiny", token);
  }
  check(std::signbit(value) == (token[0] == '-'), "real sign differs", token);
}

// Raw bytes seldom spell a limit exactly, so a second token is built from the
// first bytes: a magnitude on or next to one of the limits (0, 2^31 - 1, 2^31,
// 2^32 - 1, 2^32), with a sign, a base prefix and leading zeros.
void check_integer_near_limits(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  static const std::int64_t limits[] = {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000};
  const std::int64_t magnitude = limits[data[0] % 5] + data[1] % 17 - 8;
  if (magnitude < 0) return;
  static const char* const signs[] = {"", "+", "-"};
  static const char* const prefixes[] = {"", "$", "0x", "0X", "%", "&"};
  static const int bases[] = {10, 16, 16, 16, 2, 8};
  const int form = data[2] % 6;
  std::string digits;
  std::uint64_t rest = static_cast<std::uint64_t>(magnitude);
  do {
    digits.insert(digits.begin(),
                  "0123456789ABCDEF"[rest % static_cast<std::uint64_t>(bases[form])]);
    rest /= static_cast<std::uint64_t>(bases[form]);
  } while (rest != 0);
  const std::string token = std::string(signs[data[2] / 6 % 3]) + prefixes[form] +
                            std::string(data[2] / 18 % 3, '0') + digits;
  check_integer(token);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fedisableexcept(FE_ALL_EXCEPT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A token never holds more than 255 units.
  if (size > 255) return 0;
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  check_integer(token);
  check_real(token);
  check_integer_near_limits(data, size);
  return 0;
}
