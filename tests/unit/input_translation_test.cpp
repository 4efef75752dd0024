// Bytes typed before the terminal went raw were translated by the mode the
// process found; the console turns the first `count` of them back into what
// was typed. One case per mode's input flags and per count.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "platform/linux/terminal/tty_mode.h"
#include "tests/support/case_name.h"

namespace {

struct TranslationCase {
  const char* name;
  unsigned found_flags;
  std::string received;
  std::size_t count;
  std::string typed;
};

void PrintTo(const TranslationCase& c, std::ostream* os) {
  *os << c.name;
}

class InputTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(InputTranslation, IsUndoneOnTheBytesThatWentThroughIt) {
  const TranslationCase& c = GetParam();
  std::string bytes = c.received;
  platform::undo_input_translation(bytes, c.count, c.found_flags);
  EXPECT_EQ(bytes, c.typed);
}

// "\r" is Enter and "\n" Ctrl+J as typed.
INSTANTIATE_TEST_SUITE_P(
    Modes, InputTranslation,
    ::testing::Values(
        TranslationCase{"no translation", 0, "a\rb\n", 4, "a\rb\n"},
        TranslationCase{"enter became line feed", ICRNL, "12\n", 3, "12\r"},
        TranslationCase{"line feed became carriage return", INLCR, "\r", 1, "\n"},
        TranslationCase{"both ways at once", ICRNL | INLCR, "\n\r\n", 3, "\r\n\r"},
        // IGNCR dropped Enter's CR before ICRNL could turn it: a LF that
        // came through was typed as one.
        TranslationCase{"carriage returns ignored", ICRNL | IGNCR, "\n", 1, "\n"},
        TranslationCase{"other flags", IXON | ISTRIP | IUTF8, "\n\r", 2, "\n\r"},
        TranslationCase{"only the bytes before raw mode", ICRNL, "\n\n\n", 2, "\r\r\n"},
        TranslationCase{"none before raw mode", ICRNL | INLCR, "\n\r", 0, "\n\r"},
        TranslationCase{"a count past the end", ICRNL, "x\n", 10, "x\r"},
        TranslationCase{"other bytes untouched", ICRNL | INLCR, "\t\x1b[A\x7f", 5, "\t\x1b[A\x7f"}),
    testing_support::case_name<TranslationCase>);

}  // namespace
