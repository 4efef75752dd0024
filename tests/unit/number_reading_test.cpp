/*
 * Checks what READINTEGER, READREAL and READLINEEND store, which result they leave in INOUTRES and
 * how much of a line they consume. One fixture takes the whole path: queued keys, the line editor
 * filling INPUT's buffer, a reader taking a token, READLINEEND dropping the rest. Another puts a
 * scripted read hook under the readers and counts refills. Overflow tests read in a child process,
 * because the report ends it. INOUTRES is global and a pending result stops the next read, so it
 * has to be cleared between reads that may fail.
 */
#include "console/number_reading.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "console/locale_settings.h"
#include "console/text_output.h"
#include "platform/extended_real.h"
#include "platform/faults.h"
#include "runtime/fpu.h"
#include "tests/support/console_channels.h"
#include "tests/support/extended_values.h"
#include "tests/support/memory_console.h"

namespace {

using console::INOUTRES;
using console::INPUT;
using console::kInputEnded;
using console::kInvalidNumber;
using Rows = std::vector<std::string>;
using test_values::extended;

std::u16string widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The console as a run has it: OUTPUT and INPUT on the console driver, the
// line editor as INPUT's read hook, keys typed ahead on an 80x25 console.
class NumberReading : public ::testing::Test {
 protected:
  // The console member is built first and the channels are opened on it. The separator is a global
  // that can follow the user's locale, so it is saved and fixed to a point; otherwise the expected
  // values would depend on the machine.
  NumberReading() : mc_(80, 25) {
    testing_support::open_console_channels();
    saved_separator_ = console::DECIMALSEPARATOR;
    console::DECIMALSEPARATOR = '.';
  }
  ~NumberReading() override {
    console::DECIMALSEPARATOR = saved_separator_;
    INOUTRES = 0;
  }

  // What is left of the current line in the buffer.
  std::u16string rest() const {
    return std::u16string(INPUT.BUFPTR + INPUT.BUFPOS, INPUT.BUFPTR + INPUT.BUFEND);
  }
  std::size_t keys_waiting() { return mc_.input().pending.size(); }

  // One table row: a cleared screen, the line typed ahead with Enter.
  void start_line(const std::string& line) {
    // Clearing the screen puts this line's echo at the top, where the tests look for it in row 0.
    console::CLRSCR();
    INOUTRES = 0;
    mc_.type(line + "\r");
  }
  // After a number the line end drops the rest of the line and reads nothing
  // more (with no keys left, a new line would end the input: 100). After 106
  // the rest is dropped only to start the next row afresh.
  void finish_line(const std::string& line, bool was_number) {
    // After 106 the result has to be cleared first, as READLINEEND does nothing while one is
    // pending. After a number it is left alone, so that a stray result still shows below.
    if (!was_number) INOUTRES = 0;
    console::READLINEEND(INPUT);
    EXPECT_EQ(INOUTRES, 0) << line << ": no new line was asked for";
    EXPECT_EQ(rest(), u"") << line;
    EXPECT_EQ(keys_waiting(), 0u) << line;
  }

  testing_support::MemoryConsole mc_;
  char saved_separator_;
};

// The prefix chooses the base: $ and 0x hexadecimal, % binary, & octal, so &17 is 8 + 7 = 15. A
// token runs to the next blank or line end and is consumed whole even when invalid: 12abc leaves
// only CR LF, while "- 5" fails on the lone minus and leaves " 5". $FFFFFFFF is accepted as the
// 32-bit pattern of -1, but decimal 2147483648 is out of range.
TEST_F(NumberReading, IntegerLines) {
  const struct {
    std::string line;
    std::optional<std::int32_t> value;  // none: 106
    std::string rest;                   // left in the buffer after the read
  } cases[] = {
      {"7", 7, "\r\n"},
      {"   7   ", 7, "   \r\n"},
      {"\t7\t", 7, "\t\r\n"},
      {"+7", 7, "\r\n"},
      {"007", 7, "\r\n"},
      {"-7", -7, "\r\n"},
      {"5 6", 5, " 6\r\n"},
      {"5,6", std::nullopt, "\r\n"},
      {"5.0", std::nullopt, "\r\n"},
      {"1e5", std::nullopt, "\r\n"},
      {"abc", std::nullopt, "\r\n"},
      {"12abc", std::nullopt, "\r\n"},
      {"$1F", 31, "\r\n"},
      {"0x1F", 31, "\r\n"},
      {"0X1f", 31, "\r\n"},
      {"%101", 5, "\r\n"},
      {"&17", 15, "\r\n"},
      {"-$10", -16, "\r\n"},
      {"$-10", std::nullopt, "\r\n"},
      {"2147483647", 2147483647, "\r\n"},
      {"2147483648", std::nullopt, "\r\n"},
      {"-2147483649", std::nullopt, "\r\n"},
      {"-2147483648", INT32_MIN, "\r\n"},
      {"$FFFFFFFF", -1, "\r\n"},
      {"$100000000", std::nullopt, "\r\n"},
      {"-", std::nullopt, "\r\n"},
      {"+", std::nullopt, "\r\n"},
      {"$", std::nullopt, "\r\n"},
      {"0x", std::nullopt, "\r\n"},
      {"- 5", std::nullopt, " 5\r\n"},
      {"40000", 40000, "\r\n"},
  };
  for (const auto& c : cases) {
    start_line(c.line);
    // 99 is not an expected value in the table, so a 0 after a failed read shows that the reader
    // wrote it.
    std::int32_t value = 99;
    console::READINTEGER(INPUT, value);
    EXPECT_EQ(INOUTRES, c.value ? 0 : kInvalidNumber) << c.line;
    EXPECT_EQ(value, c.value.value_or(0)) << c.line;
    EXPECT_EQ(rest(), widen(c.rest)) << c.line;
    EXPECT_EQ(mc_.rows()[0].substr(0, c.line.size()), c.line) << "echoed as typed";
    finish_line(c.line, c.value.has_value());
  }
}

// Reals take a point and an exponent but no base prefix. Digits are needed on at least one side of
// the point and after the e, so .5 and 5. pass while a lone point, .e5 and 1e+ fail.
TEST_F(NumberReading, RealLines) {
  const struct {
    std::string line;
    std::optional<long double> value;  // none: 106
    std::string rest;
  } cases[] = {
      {"3", 3.0L, "\r\n"},
      {"-2.5", -2.5L, "\r\n"},
      {".5", 0.5L, "\r\n"},
      {"5.", 5.0L, "\r\n"},
      {"1e5", 1e5L, "\r\n"},
      {"1E5", 1e5L, "\r\n"},
      {"1e+5", 1e5L, "\r\n"},
      {"1.E5", 1e5L, "\r\n"},
      {"2.5e-3", 0.0025L, "\r\n"},
      {"1.5", 1.5L, "\r\n"},
      {"1,5", std::nullopt, "\r\n"},
      {"1,5,5", std::nullopt, "\r\n"},
      {".", std::nullopt, "\r\n"},
      {"-", std::nullopt, "\r\n"},
      {"e5", std::nullopt, "\r\n"},
      {".e5", std::nullopt, "\r\n"},
      {"1e", std::nullopt, "\r\n"},
      {"1e+", std::nullopt, "\r\n"},
      {"1.2.3", std::nullopt, "\r\n"},
      {"$10", std::nullopt, "\r\n"},
      {"Inf", std::nullopt, "\r\n"},
      {"NaN", std::nullopt, "\r\n"},
      {"abc", std::nullopt, "\r\n"},
      {"5 6", 5.0L, " 6\r\n"},
      {"  -0.25\tjunk", -0.25L, "\tjunk\r\n"},
      // 400 multiplications by ten, each rounded: two units in the last place
      // below the nearest extended value, and far beyond a double.
      {"1e400", 0xda763fc8cb9ff9e4p+1265L, "\r\n"},
  };
  for (const auto& c : cases) {
    start_line(c.line);
    platform::ExtendedReal value = extended(99.0L);
    console::READREAL(INPUT, value);
    EXPECT_EQ(INOUTRES, c.value ? 0 : kInvalidNumber) << c.line;
    // Compared exactly, without a tolerance, so a change in how the reader rounds would show up
    // here.
    EXPECT_EQ(value, extended(c.value.value_or(0.0L))) << c.line;
    EXPECT_EQ(rest(), widen(c.rest)) << c.line;
    EXPECT_EQ(mc_.rows()[0].substr(0, c.line.size()), c.line) << "echoed as typed";
    finish_line(c.line, c.value.has_value());
  }
}

TEST_F(NumberReading, EmptyAndBlankLinesArePassedOverUnderTheOnePrompt) {
  console::WRITETEXT(console::OUTPUT, "N? ");
  console::WRITEEND(console::OUTPUT);
  mc_.type("\r   \r\t \r42\r");
  std::int32_t value = 0;
  console::READINTEGER(INPUT, value);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(rest(), u"\r\n");
  EXPECT_EQ(keys_waiting(), 0u);
  const Rows rows = mc_.trimmed_rows();
  EXPECT_EQ(Rows(rows.begin(), rows.begin() + 5), (Rows{"N?", "", "\t", "42", ""}));

  mc_.type("\r  \r-1.5\r");
  platform::ExtendedReal real;
  console::READLINEEND(INPUT);
  console::READREAL(INPUT, real);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(real, extended(-1.5L));
}

TEST_F(NumberReading, CtrlJEndsTheLineForReadLineEndAndTheNextReadTakesWhatFollowsAtOnce) {
  // The line feed does not end the editor's line: one Enter delivers 5, LF, 7, CR, LF in a single
  // buffer, which the two reads then share.
  mc_.type("5\n7\r");
  std::int32_t order = 0;
  console::READINTEGER(INPUT, order);
  EXPECT_EQ(order, 5);
  console::READLINEEND(INPUT);
  EXPECT_EQ(rest(), u"7\r\n");
  // No key is left: had the read asked the editor for a line, the input would
  // have ended and left 100.
  ASSERT_EQ(keys_waiting(), 0u);
  platform::ExtendedReal element;
  console::READREAL(INPUT, element);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(element, extended(7.0L));
  console::READLINEEND(INPUT);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(rest(), u"");
  // The line feed's echo went one row down in the same column.
  EXPECT_EQ(mc_.trimmed_rows()[0], "5");
  EXPECT_EQ(mc_.trimmed_rows()[1], " 7");
}

TEST_F(NumberReading, ReadLineEndAloneWaitsForAWholeLineAndDropsIt) {
  mc_.type("anything 12\r");
  console::READLINEEND(INPUT);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(rest(), u"");
  EXPECT_EQ(keys_waiting(), 0u);
  EXPECT_EQ(mc_.trimmed_rows()[0], "anything 12");
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{0, 1}));
}

TEST_F(NumberReading, EndedInputLeavesItsResultAndNot106) {
  std::int32_t integer = 99;
  console::READINTEGER(INPUT, integer);
  EXPECT_EQ(INOUTRES, kInputEnded);
  EXPECT_EQ(integer, 0);

  INOUTRES = 0;
  mc_.type("   \r\r");
  platform::ExtendedReal real = extended(99.0L);
  console::READREAL(INPUT, real);
  EXPECT_EQ(INOUTRES, kInputEnded) << "the blank lines were passed over, then input ended";
  EXPECT_EQ(real, extended(0.0L));

  INOUTRES = 0;
  console::READLINEEND(INPUT);
  EXPECT_EQ(INOUTRES, kInputEnded);
}

TEST_F(NumberReading, APendingResultClearsTheTargetAndReadsNothing) {
  mc_.type("7\r");
  INOUTRES = kInvalidNumber;
  std::int32_t integer = 99;
  console::READINTEGER(INPUT, integer);
  EXPECT_EQ(integer, 0);
  platform::ExtendedReal real = extended(99.0L);
  console::READREAL(INPUT, real);
  EXPECT_EQ(real, extended(0.0L));
  console::READLINEEND(INPUT);
  EXPECT_EQ(INOUTRES, kInvalidNumber);
  // Both keys are still queued and the buffer is empty, so none of the three calls reached the
  // editor.
  EXPECT_EQ(keys_waiting(), 2u);
  EXPECT_EQ(INPUT.BUFEND, 0u);
}

// Both characters stand for digits in Unicode, so a reader with a broad notion of a digit would
// take them; only ASCII digits may count.
TEST_F(NumberReading, CharactersBeyondAsciiMakeTheTokenInvalid) {
  const char16_t fullwidth_one = 0xFF11;
  const char16_t superscript_two = 0x00B2;
  for (const char16_t c : {fullwidth_one, superscript_two}) {
    INOUTRES = 0;
    platform::KeyEvent key;
    key.character = c;
    mc_.type("1");
    mc_.key(key);
    mc_.type("\r");
    std::int32_t value = 99;
    console::READINTEGER(INPUT, value);
    EXPECT_EQ(INOUTRES, kInvalidNumber) << static_cast<int>(c);
    EXPECT_EQ(value, 0);
    INOUTRES = 0;
    console::READLINEEND(INPUT);
  }
}

// Separator tests change the locale variables the way a user's environment
// would and put them back afterwards.
class LocaleVariables {
 public:
  // An unset variable is kept apart from an empty one, as nullopt, so that the destructor can
  // restore either state exactly.
  LocaleVariables() {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleVariables() {
    for (std::size_t k = 0; k < saved_.size(); ++k) {
      if (saved_[k]) {
        setenv(kNames[k], saved_[k]->c_str(), 1);
      } else {
        unsetenv(kNames[k]);
      }
    }
  }
  // A null pointer unsets the variable and an empty string sets it to nothing; the tables use
  // both, and both leave the choice to the next variable.
  void set(const char* lc_all, const char* lc_numeric, const char* lang) {
    const char* values[] = {lc_all, lc_numeric, lang};
    for (std::size_t k = 0; k < 3; ++k) {
      if (values[k]) {
        setenv(kNames[k], values[k], 1);
      } else {
        unsetenv(kNames[k]);
      }
    }
  }

 private:
  // In order of precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG. The values array in
  // set has to keep the same order.
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

// newlocale builds a separate locale object and fails if the locale is not installed, so the check
// leaves the process's own locale alone.
bool german_locale_installed() {
  locale_t l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}

TEST_F(NumberReading, TheSeparatorComesFromTheUsersLocaleWithoutChangingTheProcesssLocale) {
  ASSERT_TRUE(german_locale_installed())
      << "de_DE.UTF-8 is needed: echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen";
  // A null second argument only asks for the current locale. The answer is copied, as later
  // setlocale calls may overwrite the returned text.
  const std::string process_locale = setlocale(LC_ALL, nullptr);
  LocaleVariables env;
  // The first variable that is set and not empty decides, even if it names C or a locale that does
  // not exist: C in LC_ALL gives a point though both others are German, while an empty LC_ALL lets
  // the German LC_NUMERIC through.
  const struct {
    const char* lc_all;
    const char* lc_numeric;
    const char* lang;
    char separator;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, ','}, {nullptr, "de_DE.UTF-8", "C", ','},
      {nullptr, nullptr, "de_DE.UTF-8", ','}, {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
      {nullptr, "C", "de_DE.UTF-8", '.'},     {"no_SUCH.locale", nullptr, nullptr, '.'},
      {nullptr, nullptr, nullptr, '.'},       {"C.UTF-8", nullptr, "de_DE.UTF-8", '.'},
      {nullptr, "POSIX", "de_DE.UTF-8", '.'}, {"", "de_DE.UTF-8", "C", ','},
      {"", "", "de_DE.UTF-8", ','},
  };
  for (const auto& c : cases) {
    env.set(c.lc_all, c.lc_numeric, c.lang);
    // No row expects this mark, so a point in the result was written by the call and not left from
    // before.
    console::DECIMALSEPARATOR = '?';
    console::GETNUMBERSFORMATSETTINGS();
    EXPECT_EQ(console::DECIMALSEPARATOR, c.separator)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_numeric ? c.lc_numeric : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  EXPECT_EQ(setlocale(LC_ALL, nullptr), process_locale);
}

TEST_F(NumberReading, TheSameTokensWithCommaAndWithPointAsSeparator) {
  ASSERT_TRUE(german_locale_installed())
      << "de_DE.UTF-8 is needed: echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen";
  LocaleVariables env;
  // A comma locale accepts either separator, a point locale the point alone, and a token may hold
  // one separator at most. With a comma, -,25e1 is -0.25 times 10, so -2.5.
  const struct {
    const char* line;
    std::optional<long double> with_comma;
    std::optional<long double> with_point;
  } cases[] = {
      {"1,5", 1.5L, std::nullopt},           {"1.5", 1.5L, 1.5L},
      {"1,5,5", std::nullopt, std::nullopt}, {"-,25e1", -2.5L, std::nullopt},
      {"1.5,5", std::nullopt, std::nullopt}, {",", std::nullopt, std::nullopt},
  };
  for (const char* locale : {"de_DE.UTF-8", "C"}) {
    env.set(locale, nullptr, nullptr);
    console::GETNUMBERSFORMATSETTINGS();
    const bool comma = std::string(locale) != "C";
    ASSERT_EQ(console::DECIMALSEPARATOR, comma ? ',' : '.') << locale;
    for (const auto& c : cases) {
      INOUTRES = 0;
      mc_.type(std::string(c.line) + "\r");
      platform::ExtendedReal value = extended(99.0L);
      console::READREAL(INPUT, value);
      const std::optional<long double>& expected = comma ? c.with_comma : c.with_point;
      EXPECT_EQ(INOUTRES, expected ? 0 : kInvalidNumber) << locale << " " << c.line;
      EXPECT_EQ(value, extended(expected.value_or(0.0L))) << locale << " " << c.line;
      INOUTRES = 0;
      console::READLINEEND(INPUT);
    }
  }
}

// A channel whose read hook hands out prepared buffers and counts its calls,
// to see exactly where the readers ask for more.
std::deque<std::u16string> g_lines;
int g_refills = 0;

// Both positions are reset first, so a call that finds no line left returns the end-of-input
// result with an empty buffer. Otherwise the oldest line moves into the buffer and 0 is returned.
std::uint16_t scripted_read(console::TEXTREC& t) {
  ++g_refills;
  t.BUFPOS = 0;
  t.BUFEND = 0;
  if (g_lines.empty()) return kInputEnded;
  const std::u16string line = g_lines.front();
  g_lines.pop_front();
  for (char16_t c : line) t.BUFPTR[t.BUFEND++] = c;
  return 0;
}

class RefillPoints : public ::testing::Test {
 protected:
  // MODE and the hook are set after ASSIGNTEXT, so that they have the last word. The queue and the
  // counter are globals and have to start empty for each test.
  RefillPoints() {
    console::ASSIGNTEXT(t_);
    t_.MODE = console::FMINPUT;
    t_.INOUTFUNC = scripted_read;
    g_lines.clear();
    g_refills = 0;
    INOUTRES = 0;
  }
  ~RefillPoints() override { INOUTRES = 0; }
  // Loads a line as if it had been read earlier, replacing what the buffer held. The queue has to
  // be empty, since the hook takes the oldest line; lines for later refills are pushed afterwards.
  void fill(const std::u16string& line) {
    g_lines.push_back(line);
    scripted_read(t_);
    g_refills = 0;
  }
  std::u16string rest() const {
    return std::u16string(t_.BUFPTR + t_.BUFPOS, t_.BUFPTR + t_.BUFEND);
  }
  console::TEXTREC t_;
};

// The first buffer ends right after 12, with no blank or line end, so the token is still open. The
// one refill supplies 34 and the blank that closes it, giving 1234.
TEST_F(RefillPoints, NextCharRefillsRightAfterTheLastUnitSoATokenRunsOnIntoTheNextBuffer) {
  fill(u"12");
  g_lines.push_back(u"34 \r\n");
  std::int32_t value = 0;
  console::READINTEGER(t_, value);
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(g_refills, 1);
  EXPECT_EQ(rest(), u" \r\n");
}

TEST_F(RefillPoints, ReadLineEndTakesTheLineFeedWithoutAskingForTheNextLine) {
  fill(u"7\r\n");
  g_lines.push_back(u"8\r\n");
  std::int32_t value = 0;
  console::READINTEGER(t_, value);
  console::READLINEEND(t_);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(g_refills, 0);
  console::READLINEEND(t_);
  EXPECT_EQ(g_refills, 1) << "an empty buffer: a whole line is read and dropped";
  EXPECT_EQ(rest(), u"");
  fill(u"9\n");
  console::READINTEGER(t_, value);
  console::READLINEEND(t_);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(g_refills, 0) << "a line feed that is the buffer's last unit";
}

TEST_F(RefillPoints, AReadStartsWithANewLineOnlyWhenTheBufferIsEmpty) {
  g_lines.push_back(u"5\r\n");
  std::int32_t value = 0;
  console::READINTEGER(t_, value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(g_refills, 1);
  // Unread text in the buffer is enough for a read to go on with: 6 and 7 both come from this one
  // line.
  fill(u" 6 7\r\n");
  console::READINTEGER(t_, value);
  console::READINTEGER(t_, value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(g_refills, 0);
}

// CR followed by LF counts as one line end. After a lone CR the X stays, and a leading LF ends a
// line by itself, so the CR LF behind it remains as a second one.
TEST_F(RefillPoints, ACarriageReturnEndsTheLineAndTakesOnlyALineFeedAfterIt) {
  fill(u"1\rX\r\n");
  console::READLINEEND(t_);
  EXPECT_EQ(rest(), u"X\r\n");
  fill(u"\n\r\n");
  console::READLINEEND(t_);
  EXPECT_EQ(rest(), u"\r\n");
  EXPECT_EQ(g_refills, 0);
}

TEST_F(RefillPoints, ATokenStopsAt255Units) {
  // 255 zeros and a 9 make 256 units. The token is cut after the zeros, so the value is 0 and the
  // 9 is left to be read; starting from 1 shows that the 0 was stored.
  fill(std::u16string(255, u'0') + u"9");
  std::int32_t value = 1;
  console::READINTEGER(t_, value);
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(rest(), u"9");
}

// With the run's floating-point mode (overflow unmasked), a real beyond the
// extended range raises the floating-point overflow inside READREAL: the
// processor's fault (SIGFPE) with the x87, the report routine with the
// software arithmetic; either ends the child with kOverflowReported before it
// gets past the call. Turning it into run-time error 205 is the fault
// handler's business and not part of these tests.
constexpr int kOverflowReported = 60;
// Any other floating-point fault, such as an invalid operation, gets its own code so that it
// cannot pass for an overflow.
constexpr int kOtherReported = 61;

// _exit may be called in a signal handler, and it skips the exit handlers the child has from the
// test program.
void exit_with_overflow_signal(int, siginfo_t* info, void*) {
  _exit(info->si_code == FPE_FLTOVF ? kOverflowReported : kOtherReported);
}

void exit_with_overflow_report(std::uint32_t code, void*) {
  _exit(code == platform::kFloatOverflow ? kOverflowReported : kOtherReported);
}

class RealOverflowDeathTest : public NumberReading {
 protected:
  // For use in a child process only, since the signal action, core limit and floating-point mode
  // are not put back. Both ways of reporting are installed, so the tests hold with either
  // arithmetic. SYSRESETFPU comes last because it turns on the mode in which an overflow is
  // reported.
  static void run_mode_with_reports(void (*on_signal)(int, siginfo_t*, void*),
                                    platform::RealFaultReport on_report) {
    struct sigaction action = {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGFPE, &action, nullptr);
    platform::set_real_fault_report(on_report);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    runtime::SYSRESETFPU();
  }
  static void run_mode_with_overflow_exit() {
    run_mode_with_reports(exit_with_overflow_signal, exit_with_overflow_report);
  }
};

TEST_F(RealOverflowDeathTest, BeyondTheExtendedRangeFaultsInsideTheRead) {
  // The power of ten is formed before it is applied, so 1e-4933 and 0e5000 overflow too, although
  // their values are tiny and zero. 2e4932 is the opposite case: 1e4932 fits, but twice that
  // exceeds the largest extended value, about 1.19e4932. In 1e5000x the overflow comes before the
  // bad x is rejected.
  for (const char* line : {"1e4933", "1e-4933", "0e5000", "2e4932", "1e5000x"}) {
    // The statement runs in a child, so its keys and mode do not reach the next row. Exit code 3
    // means the read returned without a report.
    EXPECT_EXIT(
        {
          mc_.type(std::string(line) + "\r");
          run_mode_with_overflow_exit();
          platform::ExtendedReal value;
          console::READREAL(INPUT, value);
          _exit(3);
        },
        ::testing::ExitedWithCode(kOverflowReported), "")
        << line;
  }
}

TEST_F(RealOverflowDeathTest, InsideTheExtendedRangeNothingFaults) {
  const struct {
    const char* line;
    long double value;
  } cases[] = {{"1e400", 0xda763fc8cb9ff9e4p+1265L},
               {"1e4932", 0xd72cb2a95c7ef6cdp+16320L},
               {"1.1e4932", 0xecb12aed7f5875e2p+16320L}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          mc_.type(std::string(c.line) + "\r");
          run_mode_with_overflow_exit();
          platform::ExtendedReal value;
          console::READREAL(INPUT, value);
          // A pending exception would strike at the next operation.
          platform::ExtendedReal next;
          platform::real_clear(&next);
          _exit(INOUTRES == 0 && value == extended(c.value) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.line;
  }
  // 1e-4932 is below the smallest normal extended value, about 3.36e-4932, so the result is
  // denormal: biased exponent 0 with a significand that is not 0.
  EXPECT_EXIT(
      {
        mc_.type("1e-4932\r");
        run_mode_with_overflow_exit();
        platform::ExtendedReal value;
        console::READREAL(INPUT, value);
        platform::ExtendedReal next;
        platform::real_clear(&next);
        _exit(platform::extended_biased_exponent(value) == 0 && value.significand != 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "underflow passes quietly";
}

// The child tells whether the line had been read when the overflow was
// reported.
void exit_with_whether_a_line_was_read() {
  // 40 means the buffer was still empty and 41 that a line had arrived, which dates the report to
  // before or after the editor ran.
  _exit(INPUT.BUFEND == 0 ? 40 : 41);
}

void exit_on_signal_with_whether_a_line_was_read(int, siginfo_t*, void*) {
  exit_with_whether_a_line_was_read();
}

void exit_on_report_with_whether_a_line_was_read(std::uint32_t, void*) {
  exit_with_whether_a_line_was_read();
}

TEST_F(RealOverflowDeathTest, AnOverflowLeftByTheCallersStoreIsReportedWhenTheTargetIsCleared) {
  // 1e400 does not fit a double, so the store overflows in the caller. The report has to come by
  // the time READREAL clears its target, before a line is read: hence 40 and not 41.
  EXPECT_EXIT(
      {
        mc_.type("5\r");
        run_mode_with_reports(exit_on_signal_with_whether_a_line_was_read,
                              exit_on_report_with_whether_a_line_was_read);
        double stored;
        platform::real_store_double(&stored, extended(1e400L));
        platform::ExtendedReal value;
        console::READREAL(INPUT, value);
        _exit(3);
      },
      ::testing::ExitedWithCode(40), "");
  EXPECT_EXIT(
      {
        mc_.type("1e4933\r");
        run_mode_with_reports(exit_on_signal_with_whether_a_line_was_read,
                              exit_on_report_with_whether_a_line_was_read);
        platform::ExtendedReal value;
        console::READREAL(INPUT, value);
        _exit(3);
      },
      ::testing::ExitedWithCode(41), "")
      << "an overflow of the read itself strikes after the line was read";
}

}  // namespace
