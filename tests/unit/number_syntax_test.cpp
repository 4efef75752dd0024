#include "console/number_syntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/extended_real.h"
#include "tests/support/extended_values.h"

namespace {

using console::convert_integer_token;
using console::convert_real_token;

TEST(IntegerSyntax, PrefixesLimitsAndTheTwosComplementRule) {
  const struct {
    const char* token;
    std::optional<std::int32_t> value;  // none: invalid
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"0000000000000000000000000000012", 12},
      {"+2147483647", 2147483647},
      {"+2147483648", std::nullopt},
      {"4294967295", std::nullopt},
      {"99999999999", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"-0x80000001", 2147483647},
      {"-$1", -1},
      {"+$10", 16},
      {"$000000000000FFFFFFFF", -1},
      {"%11111111111111111111111111111111", -1},
      {"%100000000000000000000000000000000", std::nullopt},
      {"&37777777777", -1},
      {"&40000000000", std::nullopt},
      {"0xffffffff", -1},
      {"$abcdef", 0xABCDEF},
      {"1a", std::nullopt},
      {"%2", std::nullopt},
      {"&8", std::nullopt},
      {"$g", std::nullopt},
      {"00x1", std::nullopt},
      {"0x0x1", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"", std::nullopt},
      {"%", std::nullopt},
      {"&", std::nullopt},
      {"-0x", std::nullopt},
  };
  for (const auto& c : cases) {
    std::int32_t value = 12345;
    const bool valid = convert_integer_token(c.token, value);
    EXPECT_EQ(valid, c.value.has_value()) << c.token;
    const std::int32_t expected = c.value ? *c.value : 12345;  // invalid: target untouched
    EXPECT_EQ(value, expected) << c.token;
  }
}

TEST(IntegerSyntax, InitValTakesSignThenPrefix) {
  const struct {
    const char* token;
    std::size_t digits_start;
    bool negative;
    std::uint32_t base;
  } cases[] = {{"12", 0, false, 10}, {"-12", 1, true, 10}, {"+$1", 2, false, 16},
               {"-%1", 2, true, 2},  {"&7", 1, false, 8},  {"-0X1", 3, true, 16},
               {"0", 0, false, 10},  {"$-1", 1, false, 16}};
  for (const auto& c : cases) {
    const console::IntegerPrefix p = console::INITVAL(c.token);
    EXPECT_EQ(p.digits_start, c.digits_start) << c.token;
    EXPECT_EQ(p.negative, c.negative) << c.token;
    EXPECT_EQ(p.base, c.base) << c.token;
  }
}

// What a real token comes to in the test process's own floating-point mode,
// where overflow is masked: the overflow flag tells the tokens that fault when
// it is unmasked.
struct RealOutcome {
  bool valid;
  bool overflow;
  long double value;
};

RealOutcome convert_masked(const std::string& token) {
  platform::clear_real_exception_flags();
  platform::ExtendedReal value = test_values::extended(-7.0L);
  const bool valid = convert_real_token(token, value);
  const bool overflow = (platform::real_exception_flags() & platform::kRealOverflow) != 0;
  platform::clear_real_exception_flags();
  return {valid, overflow, test_values::long_double_of(value)};
}

TEST(RealSyntax, ValuesThatComeOutExactly) {
  const struct {
    const char* token;
    long double value;
  } cases[] = {
      {"3", 3.0L},     {"-2.5", -2.5L},     {".5", 0.5L},           {"+.5", 0.5L},
      {"5.", 5.0L},    {"1e5", 1e5L},       {"1E5", 1e5L},          {"1e+5", 1e5L},
      {"1.E5", 1e5L},  {"2.5e-3", 0.0025L}, {"0.1", 0.1L},          {"123.456", 123.456L},
      {"1e27", 1e27L}, {"1e-27", 1e-27L},   {"0e4932", 0.0L},       {"007.50", 7.5L},
      {"1.5", 1.5L},   {"0", 0.0L},         {"1e0000000005", 1e5L},
  };
  // A literal is the compiler's long double, which may be wider than the
  // extended format: the value expected is the literal rounded to it.
  for (const auto& c : cases) {
    const RealOutcome r = convert_masked(c.token);
    EXPECT_TRUE(r.valid) << c.token;
    EXPECT_FALSE(r.overflow) << c.token;
    EXPECT_EQ(r.value, test_values::long_double_of(test_values::extended(c.value))) << c.token;
  }
  const RealOutcome minus_zero = convert_masked("-0");
  EXPECT_EQ(minus_zero.value, 0.0L);
  EXPECT_TRUE(std::signbit(minus_zero.value)) << "the result is m times the sign";
}

// The expected significands come from an exact rational model of the steps
// (each product and sum rounded to nearest-even at 64 bits), not from this
// code. Where the one-at-a-time power of ten has gathered rounding errors the
// value is off the nearest extended value by a unit or two in the last place,
// as the order of operations makes it.
TEST(RealSyntax, TheLastBitFollowsTheOrderOfOperations) {
  const struct {
    const char* token;
    long double stepwise;
    long double nearest;
  } cases[] = {
      {"1e400", 0xda763fc8cb9ff9e4p+1265L, 0xda763fc8cb9ff9e6p+1265L},
      {"1e100", 0x924d692ca61be759p+269L, 0x924d692ca61be758p+269L},
      {"1e-400", 0x95fe7e07c91efafbp-1392L, 0x95fe7e07c91efafap-1392L},
      {"1e4000", 0xd1ba8323fe558c5ep+13224L, 0xd1ba8323fe558c61p+13224L},
      {"123456789012345678901234567890e-30", 0xfcd6e9ba37b2f8e1p-67L, 0xfcd6e9ba37b2f8e2p-67L},
      {"12345678901234567890123", 0xa750ad939d9c5091p+10L, 0xa750ad939d9c5091p+10L},
  };
  for (const auto& c : cases) {
    const RealOutcome r = convert_masked(c.token);
    EXPECT_TRUE(r.valid) << c.token;
    EXPECT_FALSE(r.overflow) << c.token;
    EXPECT_EQ(r.value, c.stepwise) << c.token;
  }
  // The table's nearest values are what a correctly rounded conversion gives
  // (the literal rounded to the extended format where long double is wider).
  EXPECT_EQ(test_values::long_double_of(test_values::extended(1e400L)), cases[0].nearest);
  EXPECT_EQ(test_values::long_double_of(test_values::extended(1e-400L)), cases[2].nearest);
}

TEST(RealSyntax, WhereTheExtendedRangeEnds) {
  const struct {
    const char* token;
    bool overflow;
  } cases[] = {
      {"1e4932", false},  // 10^4932 is below the largest extended value
      {"1.1e4932", false},
      {"1.2e4932", true},  // the final product is beyond it
      {"1e4933", true},    // the power itself is beyond it, whatever the digits
      {"1e-4933", true},
      {"0e5000", true},
      {"0.0e-5000", true},
      {"1e5000x", true},  // the power is built before the rest is looked at
      {"1e2147483647", true},
      {"1e2147483648", true},  // beyond the 32-bit counter: held, not wrapped
      {"1e-4294967296", true},
      {"1e99999999999999999999", true},
  };
  for (const auto& c : cases) {
    const RealOutcome r = convert_masked(c.token);
    EXPECT_EQ(r.overflow, c.overflow) << c.token;
    if (!c.overflow) {
      EXPECT_TRUE(r.valid) << c.token;
      EXPECT_TRUE(std::isfinite(r.value)) << c.token;
    }
  }
  EXPECT_FALSE(convert_masked("1e5000x").valid);
}

TEST(RealSyntax, TooSmallBecomesDenormalOrZeroWithoutOverflow) {
  const RealOutcome denormal = convert_masked("1e-4932");
  EXPECT_TRUE(denormal.valid);
  EXPECT_FALSE(denormal.overflow);
  EXPECT_EQ(std::fpclassify(denormal.value), FP_SUBNORMAL);
  EXPECT_NEAR(static_cast<double>(denormal.value / 1e-4932L), 1.0, 1e-3);

  const RealOutcome tiny = convert_masked("0.0001e-4932");
  EXPECT_FALSE(tiny.overflow);
  EXPECT_EQ(std::fpclassify(tiny.value), FP_SUBNORMAL);

  const RealOutcome gone = convert_masked(
      "0.000000000000000000000000000000000000000000000000000000000000000000000000001e-4932");
  EXPECT_TRUE(gone.valid);
  EXPECT_FALSE(gone.overflow);
  EXPECT_EQ(gone.value, 0.0L);
}

TEST(RealSyntax, InvalidTokensLeaveTheTarget) {
  const char* tokens[] = {".",     "-",   "+",     "e5",   ".e5",  "1e",    "1e+",  "1e-",
                          "1.2.3", "$10", "Inf",   "NaN",  "abc",  "1,5",   "",     "1e5.0",
                          "1 5",   "++1", "1e+-5", "-.e1", "0x10", "1e5e5", "1.5f", "1d5"};
  for (const char* token : tokens) {
    const RealOutcome r = convert_masked(token);
    EXPECT_FALSE(r.valid) << token;
    EXPECT_EQ(r.value, -7.0L) << token;
  }
}

}  // namespace
