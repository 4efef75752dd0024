// Typing at a real terminal: keys go in as a terminal sends them, and the
// line the editor hands over comes back on the screen (tp_read_line shows it
// in brackets, control codes as ^X).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/target_program.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;

const std::string kReadLine = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_read_line";

// One typing scenario: the keys are sent in one go to a fresh program, so they must contain
// whatever ends the line, or the wait for the exit fails.
struct Case {
  const char* name;
  // A \x escape takes in every hex digit after it, so "1\x1a" and "2\r" must stay separate
  // literals: joined, \x1a2 would be a single escape.
  std::string keys;
  std::string shown;  // the row after the prompt's
};

TEST(Keyboard, EditingKeysAsTerminalsSendThem) {
  // Typing overwrites at the cursor: "12", Home, "9" gives "92", and End then "3" gives "923". In
  // the kitty cases ":3" marks a key release, which types nothing. Alt with keypad digits builds a
  // character code: 6 5 is 65, "A", while 1 3 is 13, the carriage return that ends the line
  // without Enter.
  const std::vector<Case> cases = {
      {"xterm Left: typing overwrites",
       "12\x1b[D\x1b[D"
       "34\r",
       "[34]"},
      {"Enter in the middle keeps the line", "123\x1b[D\r", "[123]"},
      {"xterm Home and End",
       "12\x1b[H"
       "9\x1b[F"
       "3\r",
       "[923]"},
      {"application cursor Home and End",
       "12\x1bOH"
       "9\x1bOF"
       "3\r",
       "[923]"},
      {"VT220 Home and End",
       "12\x1b[1~"
       "9\x1b[4~"
       "3\r",
       "[923]"},
      {"rxvt Home and End",
       "12\x1b[7~"
       "9\x1b[8~"
       "3\r",
       "[923]"},
      {"Shift+Left is Left",
       "12\x1b[1;2D"
       "3\r",
       "[13]"},
      {"Backspace as DEL and as ^H",
       "123\x7f\b"
       "4\r",
       "[14]"},
      {"Backspace only at the end", "12\x1b[D\x7f\r", "[12]"},
      {"Ctrl+Z is ignored and does not suspend",
       "1\x1a"
       "2\r",
       "[12]"},
      {"Ctrl+J and Tab are stored", "1\n2\t3\r", "[1^J2^I3]"},
      {"keypad / and keypad Enter",
       "1\x1bOo"
       "2\x1bOM",
       "[1/2]"},
      {"keys the editor ignores",
       "1\x1b[A\x1b[B\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1bOP\x1b[24~\x1b[1;5D\x1b[Z"
       "2\r",
       "[12]"},
      {"unknown sequences and answers are not typed",
       "1\x1b[99~\x1b]11;rgb:0/0/0\x1b\\\x1b[?1u"
       "2\r",
       "[12]"},
      {"kitty text keys", "\x1b[49;;49u\x1b[49;1:3u\x1b[50;;50u\x1b[13u", "[12]"},
      {"kitty Alt+keypad 6 5 types A",
       "\x1b[57443;3u\x1b[57405;3u\x1b[57405;3:3u\x1b[57404;3u\x1b[57404;3:3u\x1b[57443;1:3u\x1b["
       "13u",
       "[A]"},
      {"kitty Alt+keypad 6 5, then 6 6, types AB",
       "\x1b[57443;3u\x1b[57405;3u\x1b[57405;3:3u\x1b[57404;3u\x1b[57404;3:3u\x1b[57443;1:3u"
       "\x1b[57443;3u\x1b[57405;3u\x1b[57405;3:3u\x1b[57405;3u\x1b[57405;3:3u\x1b[57443;1:3u\r",
       "[AB]"},
      {"kitty Alt+keypad 1 3 is Enter",
       "7\x1b[57443;3u\x1b[57400;3u\x1b[57400;3:3u\x1b[57402;3u\x1b[57402;3:3u\x1b[57443;1:3u",
       "[7]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s({.program = kReadLine});
    ASSERT_TRUE(s.wait_for_text(">"));
    s.send(c.keys);
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_TRUE(s.screen().contains(c.shown)) << s.row(0) << " / " << s.row(1);
  }
}

TEST(Keyboard, EscErasesTheLineAndItsEchoAndTypingGoesOnThere) {
  PtySession s({.program = kReadLine});
  ASSERT_TRUE(s.wait_for_text(">"));
  // Taken before anything is typed, so the later checks stay tied to the prompt's own row.
  const int row = s.cursor().row;
  s.send("123");
  // The echo must be seen first: the row also reads ">" before the digits arrive, and the wait
  // after Esc would then pass with nothing erased.
  ASSERT_TRUE(s.wait_for_text("> 123"));
  s.send("\x1b");
  // A lone Esc is told from a sequence by the time after it.
  ASSERT_TRUE(s.wait_until([&] { return s.row(row) == ">"; }));
  // The row compares as ">" without its trailing blank, so only the column shows that the cursor
  // is back right behind "> ".
  EXPECT_EQ(s.cursor().col, 2);
  s.send("5\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.row(row), "> 5");
  EXPECT_EQ(s.row(row + 1), "[5]");
}

TEST(Keyboard, TheInterruptKeyStopsTheProgramInBothKeyboardForms) {
  // The plain control byte, then the kitty form: 99 is the code of "c", and modifier 5 is 1 plus 4
  // for Ctrl.
  for (const std::string key : {"\x03", "\x1b[99;5u"}) {
    // The length, 1 or 7, tells the two forms apart in a failure message without printing control
    // bytes.
    SCOPED_TRACE(key.size());
    PtySession s({.program = kReadLine});
    ASSERT_TRUE(s.wait_for_text(">"));
    s.send("12");
    s.send(key);
    ASSERT_TRUE(s.wait_exit());
    // Either ending counts: death by SIGINT itself, or a normal exit with code 217.
    EXPECT_TRUE(s.exit_signal() == SIGINT || s.exit_code() == 217)
        << "signal " << s.exit_signal() << ", code " << s.exit_code();
  }
}

TEST(Keyboard, APipeIsTypedWithEchoAndItsEndStopsTheRunWith100) {
  struct PipeCase {
    const char* name;
    // Shell text: printf, not C++, decodes the doubled backslashes. In '12\0333\n' it takes three
    // octal digits, giving Esc followed by "3".
    const char* script;
    int exit_code;
    const char* shown;
  };
  const std::vector<PipeCase> cases = {
      {"LF ends the line", "printf '12\\n'", 0, "[12]"},
      {"CR LF ends the line once", "printf '34\\r\\n'", 0, "[34]"},
      {"Esc erases", "printf '12\\0333\\n'", 0, "[3]"},
      {"the end of the data", "printf '56'", 100, "> 56"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell returns the status of the pipeline's last command, so the code checked below is
    // the reader's, not printf's.
    PtySession s({.program = "/bin/sh",
                  .args = {"-c", std::string(c.script) + " | " +
                                     testing_support::program_command_line(kReadLine)}});
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_code(), c.exit_code);
    // With no line end, "56" is echoed but never handed over, hence "> 56" and no brackets.
    EXPECT_TRUE(s.screen().contains(c.shown)) << s.row(0) << " / " << s.row(1);
  }
}

}  // namespace
