/*
 * Turns floating-point values into text and compares the result with literal strings, once as a
 * string from STR_REAL and once as output sent through a text channel by WRITEREAL. The table of
 * doubles runs both routes over the same values, so they have to agree. The channel tests share a
 * fixture whose transfer functions append to `sent`, so what was written is `sent` plus whatever
 * still waits in the buffer. INOUTRES and DECIMALSEPARATOR are globals that outlive a test, and
 * the fixture sets them before and after each of its own.
 */
#include "console/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "console/io_result.h"
#include "console/locale_settings.h"
#include "console/text_channel.h"
#include "console/text_output.h"
#include "tests/support/extended_values.h"

namespace {

using console::RT_S32REAL;
using console::RT_S64REAL;
using console::RT_S80REAL;

// Bit patterns pin down values that a decimal literal gives badly or not at all: negative zero,
// the infinities, a NaN, or a neighbour of a round number. 0x3FDFFFFFFFFFFFFF, for example, is one
// step below 0x3FE0000000000000, which is 0.5.
double from_bits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// An extended value from its sign-and-exponent word and its significand.
platform::ExtendedReal extended(std::uint16_t top, std::uint64_t significand) {
  // The struct takes the significand first, the reverse of the parameters here.
  return platform::ExtendedReal{significand, top};
}

// The text and the write of a value given as a long double (a double widens
// to it exactly).
console::ShortString str_real(std::int32_t len, std::int32_t f, long double d,
                              console::REAL_TYPE type) {
  return console::STR_REAL(len, f, test_values::extended(d), type);
}
// Hands the bits on as they are. A trip through a long double, whose format may differ, could
// change a signalling NaN on the way.
console::ShortString str_real(std::int32_t len, std::int32_t f, platform::ExtendedReal d,
                              console::REAL_TYPE type) {
  return console::STR_REAL(len, f, d, type);
}
// Mind the order: decimals come before width here, while str_real takes the width (`len`) first
// and the decimals (`f`) second.
void write_real(console::REAL_TYPE type, std::int32_t decimals, std::int32_t width,
                console::TEXTREC& t, long double value) {
  console::WRITEREAL(type, decimals, width, t, test_values::extended(value));
}

// Kept outside the fixture because `capture` is given nothing but the channel. The fixture's
// constructor empties it for each test.
std::u16string sent;

// Resetting BUFPOS marks the characters as taken. Without it `written` would count them twice,
// once in `sent` and once in the buffer.
std::uint16_t capture(console::TEXTREC& t) {
  sent.append(t.BUFPTR, t.BUFPOS);
  t.BUFPOS = 0;
  return 0;
}

// An output channel whose transfers land in `sent`.
class RealWrite : public ::testing::Test {
 protected:
  RealWrite() {
    console::INOUTRES = 0;
    console::DECIMALSEPARATOR = '.';
    sent.clear();
    console::ASSIGNTEXT(channel_);
    console::REWRITE(channel_);
    // Set after ASSIGNTEXT and REWRITE, so that nothing those calls store in the channel can
    // replace the hooks.
    channel_.INOUTFUNC = capture;
    channel_.FLUSHFUNC = capture;
  }
  // Some tests leave an error in INOUTRES or a comma as the separator. The StrReal tests do not
  // use this fixture and expect a point, so the globals must be put back here.
  ~RealWrite() override {
    console::INOUTRES = 0;
    console::DECIMALSEPARATOR = '.';
  }

  void write(double value, std::int32_t width = 5) {
    write_real(RT_S64REAL, 0, width, channel_, value);
  }
  // Everything written so far, transferred or still waiting in the buffer.
  std::string written() const {
    // Transferred text is older than buffered text, so `sent` comes first.
    const std::u16string wide = sent + std::u16string(channel_.BUFPTR, channel_.BUFPOS);
    std::string text;
    for (char16_t c : wide) text += static_cast<char>(c);
    return text;
  }
  // Drops both halves of what `written` joins, including text that was never transferred.
  void clear() {
    sent.clear();
    channel_.BUFPOS = 0;
  }

  console::TEXTREC channel_;
};

// Halves round away from zero (2.5 gives 3, -2.5 gives -3), and a negative value that rounds to
// zero keeps its sign. Only 16 significant digits are kept and zeros fill the rest, so
// 123456789012345678 ends in 700. Values up to 1e35 are written out in full; 1e36 takes the
// scientific form even with no decimals asked for, with a blank where a minus would stand.
TEST_F(RealWrite, DoublesWithNoDecimalsInAFieldOfFive) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "    0"},
      {from_bits(0x8000000000000000), "   -0"},
      {0.3, "    0"},
      {-0.3, "   -0"},
      {from_bits(0x3FDFFFFFFFFFFFFF), "    0"},  // largest below 0.5
      {0.5, "    1"},
      {-0.5, "   -1"},
      {1.5, "    2"},
      {2.5, "    3"},
      {-2.5, "   -3"},
      {9.5, "   10"},
      {123.456, "  123"},
      {-123.456, " -123"},
      {12345.0, "12345"},
      {-12345.0, "-12345"},
      {99999.5, "100000"},
      {1000000000000000.5, "1000000000000001"},
      {1e16, "10000000000000000"},
      {123456789012345678.0, "123456789012345700"},
      {1e20, "100000000000000000000"},
      {1e35, "100000000000000000000000000000000000"},
      {1e36, " 1.000000000000000E+036"},
      {-1e36, "-1.000000000000000E+036"},
      {1e300, " 1.000000000000000E+300"},
      {from_bits(0x7FEFFFFFFFFFFFFF), " 1.797693134862316E+308"},  // largest double
      {1e-300, "    0"},
      {from_bits(0x7FF0000000000000), " +Inf"},
      {from_bits(0xFFF0000000000000), " -Inf"},
      {from_bits(0x7FF8000000000000), "  Nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str_real(5, 0, c.value, RT_S64REAL).view(), c.text) << c.text;
    // One channel serves the whole table, so the previous case's text has to go first.
    clear();
    write(c.value);
    EXPECT_EQ(written(), c.text);
    EXPECT_EQ(console::INOUTRES, 0);
  }
}

// Forms and values the program does not write itself: each text is the exact
// value rounded half away from zero where the form asks.
TEST(StrReal, ExactRoundingInTheOtherForms) {
  // Rounding works on the value actually held: the double nearest 1.005 lies just below it and
  // gives 1.00, while 0.125 is exact, a true half, and gives 0.13. Digits beyond the type's
  // precision become zeros, as in the 20 decimals of one third. A request for 300 decimals stops
  // at 217 of them. In the scientific form RT_S32REAL shows 9 significant digits, RT_S64REAL 16
  // and RT_S80REAL 19.
  const struct {
    std::int32_t len;
    std::int32_t decimals;
    long double value;
    console::REAL_TYPE type;
    std::string text;
  } cases[] = {
      // Just below a power of ten: the value's own digits.
      {0, 0, 999999999999999.4, RT_S64REAL, "999999999999999"},
      {0, 0, 9999999999999994.0, RT_S64REAL, "9999999999999994"},
      {0, 0, 4503599627370495.5, RT_S64REAL, "4503599627370496"},
      {0, 0, 1152921504606846976.0, RT_S64REAL, "1152921504606847000"},
      {0, 0, 1e100, RT_S64REAL, " 1.000000000000000E+100"},
      // Decimals: rounded at the last decimal or the 16th significant digit.
      {0, 2, 1.005, RT_S64REAL, "1.00"},
      {0, 2, 0.125, RT_S64REAL, "0.13"},
      {0, 2, -0.125, RT_S64REAL, "-0.13"},
      {0, 3, -0.0, RT_S64REAL, "-0.000"},
      {0, 2, 0.0096, RT_S64REAL, "0.01"},
      {0, 2, 99.995, RT_S64REAL, "100.00"},
      {8, 2, 2.5, RT_S64REAL, "    2.50"},
      {0, 20, 1.0 / 3.0, RT_S64REAL, "0.33333333333333330000"},
      {0, 20, 1e20, RT_S64REAL, "100000000000000000000.00000000000000000000"},
      {0, 300, 1.5, RT_S64REAL, "1.5" + std::string(216, '0')},
      {0, 2, 1e36, RT_S64REAL, " 1.000000000000000E+036"},
      // Negative decimals: the scientific form throughout.
      {0, -1, 1.5, RT_S64REAL, " 1.500000000000000E+000"},
      {0, -1, 9.5, RT_S64REAL, " 9.500000000000000E+000"},
      {0, -1, 0.0, RT_S64REAL, " 0.000000000000000E+000"},
      {0, -1, -0.0, RT_S64REAL, "-0.000000000000000E+000"},
      {0, -1, 1e-300, RT_S64REAL, " 1.000000000000000E-300"},
      {0, -1, from_bits(1), RT_S64REAL, " 4.940656458412465E-324"},  // smallest denormal
      {0, -1, -1e-5, RT_S64REAL, "-1.000000000000000E-005"},
      // Other real types differ in their count of significant digits.
      {0, -1, 0.1f, RT_S32REAL, " 1.00000001E-001"},
      // The ends of the extended format itself (long double may be wider).
      {0, 0, test_values::long_double_of(platform::extended_from_parts(false, 0x7FFE, UINT64_MAX)),
       RT_S80REAL, " 1.189731495357231765E+4932"},
      {0, -1, test_values::long_double_of(platform::extended_from_parts(false, 0, 1)), RT_S80REAL,
       " 3.645199531882474603E-4951"},
      {0, 0, 12345678901234567890.0L, RT_S80REAL, "12345678901234567890"},
      // The exponent takes a fourth digit from 1000 on, either way.
      {0, -1, 1e999L, RT_S80REAL, " 1.000000000000000000E+999"},
      {0, -1, 1e1000L, RT_S80REAL, " 1.000000000000000000E+1000"},
      {0, -1, -1e1000L, RT_S80REAL, "-1.000000000000000000E+1000"},
      {0, -1, 1e-999L, RT_S80REAL, " 1.000000000000000000E-999"},
      {0, -1, 1e-1000L, RT_S80REAL, " 1.000000000000000000E-1000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str_real(c.len, c.decimals, c.value, c.type).view(), c.text) << c.text;
}

// The run-time may unmask the invalid, overflow and zero-divide exceptions,
// so no value may make the text raise a floating-point flag, a signalling
// NaN included.
TEST(StrReal, NoValueRaisesAFloatingPointFlag) {
  // A NaN loses its sign in the text (0xFFFF has the sign bit set), while an infinity keeps it.
  // The last value is far below the range of a double, so narrowing it by a plain conversion would
  // raise underflow.
  const struct {
    platform::ExtendedReal value;
    console::REAL_TYPE type;
    const char* text;
  } cases[] = {
      {extended(0x7FFF, 0xC000000000000000), RT_S64REAL, "  Nan"},  // quiet
      {extended(0xFFFF, 0xA000000000000000), RT_S64REAL, "  Nan"},  // signalling
      {extended(0x7FFF, 0x8000000000000000), RT_S64REAL, " +Inf"},
      {extended(0xFFFF, 0x8000000000000000), RT_S64REAL, " -Inf"},
      {extended(0x7FFE, 0xFFFFFFFFFFFFFFFF), RT_S80REAL, " 1.189731495357231765E+4932"},
      {extended(0x0000, 0x0000000000000001), RT_S64REAL, "    0"},
  };
  for (const auto& c : cases) {
    // Floating-point flags stay set until cleared, so one left by an earlier case would be blamed
    // on this one. The two calls whose text is dropped take the paths for three decimals and for
    // the scientific form. Inexact is not in the mask below.
    std::feclearexcept(FE_ALL_EXCEPT);
    const console::ShortString text = str_real(5, 0, c.value, c.type);
    str_real(5, 3, c.value, c.type);
    str_real(5, -1, c.value, c.type);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO | FE_UNDERFLOW), 0)
        << c.text;
    EXPECT_EQ(text.view(), c.text);
  }
}

// A width of 1000 is cut to the 255 characters the string holds: 254 blanks and the digit. A
// negative width pads nothing.
TEST(StrReal, PaddingStopsAtTheStringsRoomAndNothingIsCut) {
  const console::ShortString wide = str_real(1000, 0, 7.0, RT_S64REAL);
  EXPECT_EQ(wide.view(), std::string(254, ' ') + "7");
  EXPECT_EQ(str_real(-3, 0, 1e20, RT_S64REAL).view(), "100000000000000000000");
}

TEST_F(RealWrite, TheScientificFormCarriesTheLocalesSeparator) {
  console::DECIMALSEPARATOR = ',';
  write(1e36);
  // The text has 23 characters, so a field of 25 puts two blanks before it.
  write(-1.7976931348623157e308, 25);
  write(-12345.0);
  EXPECT_EQ(written(), " 1,000000000000000E+036  -1,797693134862316E+308-12345");
}

TEST_F(RealWrite, ATextThatFillsItsFieldRunsIntoTheNext) {
  write(12345.0);
  write(12345.0);
  EXPECT_EQ(written(), "1234512345");
}

TEST_F(RealWrite, ATextWiderThanItsFieldIsWrittenWholeAndPushesTheRestRight) {
  write(123456.0);
  write(1.0);
  // The blank before this 1 is the sign's place in the scientific form, not padding, so it appears
  // even with a width of 0.
  write(1e36, 0);
  EXPECT_EQ(written(), "123456    1 1.000000000000000E+036");
}

// The field of 300 less the two characters of "-3" leaves 298 blanks. They may reach `sent` in
// several transfers, and `written` joins the pieces.
TEST_F(RealWrite, AFieldWiderThanTheBufferIsPaddedInFull) {
  write(-2.5, 300);
  EXPECT_EQ(written(), std::string(298, ' ') + "-3");
}

// The first error stays until someone clears it: the write neither replaces the 106 nor stores a
// character.
TEST_F(RealWrite, APendingIoResultWritesNothing) {
  console::INOUTRES = 106;
  write(1.0);
  EXPECT_EQ(console::INOUTRES, 106);
  EXPECT_EQ(written(), "");
}

TEST_F(RealWrite, AChannelNotOpenForOutputSetsTheIoResult) {
  console::TEXTREC closed;
  console::ASSIGNTEXT(closed);
  write_real(RT_S64REAL, 0, 5, closed, 1.0);
  EXPECT_EQ(console::INOUTRES, console::kNotOpen);
  EXPECT_EQ(closed.BUFPOS, 0u);

  // Needed before the second half: with a result pending the write would do nothing, and the first
  // error would still be there.
  console::INOUTRES = 0;
  console::TEXTREC input;
  console::ASSIGNTEXT(input);
  console::RESET(input);
  write_real(RT_S64REAL, 0, 5, input, 1.0);
  EXPECT_EQ(console::INOUTRES, console::kNotOpenForOutput);
  EXPECT_EQ(input.BUFPOS, 0u);
}

}  // namespace
