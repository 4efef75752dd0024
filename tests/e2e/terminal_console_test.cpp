// The terminal console seen from the terminal: a small program draws scenes
// through the console layer under a pseudo-terminal, and libvterm shows what
// a person would see.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/target_program.h"

namespace {

using testing_support::CellColours;
using testing_support::kDefaultColour;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ScreenPos;

// Runs one named scene of a drawing program per session and checks what the terminal then holds:
// rows, scrollback, colours, cursor, raw output bytes and tty mode. A test builds its options with
// scene(), changes them where needed, and only then constructs the PtySession, which starts the
// program. Most scenes end by themselves; those that wait for a signal or a key must first be seen
// waiting, by their text or by raw mode.
std::string scene_program() {
  return std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_console_scene";
}

// The first argument names the scene and the others are its parameters, as in exit 3.
PtyOptions scene(std::vector<std::string> args) {
  PtyOptions options;
  options.program = scene_program();
  options.args = std::move(args);
  return options;
}

std::vector<std::string> blank_rows(int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), "");
}

// Three finished lines leave the cursor at row 3, column 0, which is where a program that does not
// clear should go on.
constexpr const char* kEarlierOutput = "$ make\r\nbuilt\r\n$ ./program\r\n";

// The window of 25 rows after kEarlierOutput, with "Here" at `row`.
std::vector<std::string> earlier_output_and_here_at(std::size_t row) {
  std::vector<std::string> rows = blank_rows(25);
  rows[0] = "$ make";
  rows[1] = "built";
  rows[2] = "$ ./program";
  rows[row] = "Here";
  return rows;
}

TEST(TerminalConsole, ClearsTheWindowAndWritesAtItsTopLeft) {
  PtyOptions options = scene({"clear"});
  options.earlier_output = kEarlierOutput;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  std::vector<std::string> expected = blank_rows(25);
  expected[0] = "Cleared";
  EXPECT_EQ(s.rows(), expected);
  EXPECT_EQ(s.cursor(), (ScreenPos{0, 7}));
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_TRUE(s.termios_restored());
}

TEST(TerminalConsole, TextWrapsAtTheRightEdge) {
  PtySession s(scene({"wrap"}));
  ASSERT_TRUE(s.wait_exit());
  std::string digits;
  for (int k = 0; k < 100; ++k) digits.push_back(static_cast<char>('0' + k % 10));
  // Of the 100 digits 80 fill the first row; the other 20 go to the second and leave the cursor in
  // column 20.
  EXPECT_EQ(s.row(0), digits.substr(0, 80));
  EXPECT_EQ(s.row(1), digits.substr(80));
  EXPECT_EQ(s.cursor(), (ScreenPos{1, 20}));
}

TEST(TerminalConsole, ScrollsAtTheBottomAndTheTopRowsGoToTheScrollback) {
  PtySession s(scene({"scroll"}));
  ASSERT_TRUE(s.wait_exit());
  std::vector<std::string> expected;
  for (int k = 7; k <= 30; ++k) expected.push_back("line " + std::to_string(k));
  expected.push_back("");
  EXPECT_EQ(s.rows(), expected);
  EXPECT_EQ(s.scrollback(),
            (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"}));
  EXPECT_EQ(s.cursor(), (ScreenPos{24, 0}));
}

// The attribute's colour bits run blue, green, red from the lowest, the terminal's red, green,
// blue. So blue 1 becomes 4, red 4 becomes 1, and bright yellow 14 becomes 11.
TEST(TerminalConsole, DrawsAttributesInTheConsoleColoursAnd07InTheTerminalDefaults) {
  PtySession s(scene({"colours"}));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.row(0), "YellowOnBlue WhiteOnRed plain");
  // 0x1E: bright yellow on blue; 0x4F: bright white on red; 0x07: defaults.
  EXPECT_EQ(s.colours(0, 0), (CellColours{11, 4}));
  // The first word fills columns 0 to 11; the blank in column 12 must already be back in the
  // default colours. The second word starts at 13 and plain at 24.
  EXPECT_EQ(s.colours(0, 11), (CellColours{11, 4}));
  EXPECT_EQ(s.colours(0, 12), (CellColours{kDefaultColour, kDefaultColour}));
  EXPECT_EQ(s.colours(0, 13), (CellColours{15, 1}));
  EXPECT_EQ(s.colours(0, 24), (CellColours{kDefaultColour, kDefaultColour}));
  EXPECT_EQ(s.colours(1, 0), (CellColours{kDefaultColour, kDefaultColour}));
}

TEST(TerminalConsole, ShowsControlCodesAndUnshowableUnitsInOneColumnEach) {
  PtySession s(scene({"controls"}));
  ASSERT_TRUE(s.wait_exit());
  // C0 codes appear as the control pictures at U+2400 plus the code, and DEL as U+2421. With the
  // two angle brackets that makes 16 columns, so the cursor ends in column 16.
  EXPECT_EQ(s.row(0), "<\u2400\u2409\u240c\u241b[31mX\u2421\ufffd\ufffd\ufffd\ufffd>");
  EXPECT_EQ(s.cursor(), (ScreenPos{0, 16}));
  // The escape sequence in the text did not colour what followed it.
  EXPECT_EQ(s.colours(0, 8), (CellColours{kDefaultColour, kDefaultColour}));
  // No control byte reached the terminal but the console's own: ESC starting
  // its sequences, CR, LF and BS; and no C1 control in UTF-8.
  for (unsigned char b : s.output())
    EXPECT_TRUE(b >= 0x20 || b == 0x1b || b == '\r' || b == '\n' || b == '\b')
        << "byte " << static_cast<int>(b);
  // These two bytes are U+009B, the single-character form of ESC [. Both are above 0x20, so the
  // loop lets them pass and they need a search of their own.
  EXPECT_EQ(s.output().find("\xc2\x9b"), std::string::npos);
}

TEST(TerminalConsole, StartsAtTheCursorTheTerminalReportsAndKeepsWhatItShowed) {
  PtyOptions options = scene({"here"});
  options.earlier_output = kEarlierOutput;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.rows(), earlier_output_and_here_at(3));
  EXPECT_EQ(s.cursor(), (ScreenPos{3, 4}));
}

// Something that looks like an answer but names a row no console coordinate
// holds (65541 would wrap round to row 5) is no answer: the real one that
// follows places the window.
TEST(TerminalConsole, AnAnswerBeyondTheConsoleCoordinatesIsNone) {
  PtyOptions options = scene({"here"});
  options.earlier_output = kEarlierOutput;
  options.keys_before_answer = "\x1b[65541;1R";
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.rows(), earlier_output_and_here_at(3));
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(TerminalConsole, StartsAtTheBottomLeftWhenTheTerminalDoesNotAnswer) {
  PtyOptions options = scene({"here"});
  options.earlier_output = kEarlierOutput;
  options.answer_queries = false;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.rows(), earlier_output_and_here_at(24));
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(TerminalConsole, PlacesTheCursorInTheWindow) {
  PtySession s(scene({"goto"}));
  ASSERT_TRUE(s.wait_exit());
  // Nine blanks put the star in column 10 of row 5 when counted from 1; the cursor then stands one
  // cell further.
  EXPECT_EQ(s.row(4), "         *");
  EXPECT_EQ(s.cursor(), (ScreenPos{4, 10}));
}

TEST(TerminalConsole, TheWindowIsTheTerminalAtStartUpInItsOwnColours) {
  PtyOptions options = scene({"window"});
  // A size other than the usual 80 by 25 shows that the window is taken from the terminal and is
  // not fixed.
  options.rows = 30;
  options.cols = 100;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_TRUE(s.screen().contains("window 1 1 100 30 attribute 7"));
}

TEST(TerminalConsole, EndsWithTheExitCodeAndTheTtyModeBack) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"exit", "0"}, 0},
      {{"exit", "3"}, 3},
      {{"exit", "1450"}, 170},  // the low 8 bits
      {{"return"}, 0},
  };
  for (const auto& c : cases) {
    PtySession s(scene(c.args));
    ASSERT_TRUE(s.wait_exit()) << c.args[0];
    EXPECT_EQ(s.exit_code(), c.exit_code) << c.args[0];
    EXPECT_TRUE(s.screen().contains("Bye")) << c.args[0];
    EXPECT_TRUE(s.termios_restored()) << c.args[0];
  }
}

TEST(TerminalConsole, TheTtyIsRawWhileTheProgramRuns) {
  PtySession s(scene({"wait"}));
  ASSERT_TRUE(s.wait_for_text("Waiting"));
  // Read through the pty master: it reports the mode the program set.
  const termios now = s.termios_now();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
  // Signal keys stay on so that Ctrl+C still interrupts. Ctrl+Z would then suspend the program,
  // which is why the suspend character is disabled separately below.
  EXPECT_NE(now.c_lflag & ISIG, 0u);
  // Without these two flags Ctrl+S and Ctrl+Q reach the program as keys, and Enter arrives as CR
  // and not as LF.
  EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(now.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(now.c_cc[VINTR], s.termios_before().c_cc[VINTR]);
  EXPECT_EQ(now.c_oflag, s.termios_before().c_oflag);
  EXPECT_FALSE(s.termios_restored());
}

TEST(TerminalConsole, AnEndingSignalPutsTheTtyModeBackAndLeavesTheScreen) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    PtySession s(scene({"wait"}));
    ASSERT_TRUE(s.wait_for_text("Waiting")) << signal_number;
    s.signal(signal_number);
    ASSERT_TRUE(s.wait_exit()) << signal_number;
    EXPECT_EQ(s.exit_signal(), signal_number);
    EXPECT_TRUE(s.termios_restored()) << signal_number;
    EXPECT_EQ(testing_support::without_emulator_note(s.row(0)), "Waiting") << signal_number;
  }
}

TEST(TerminalConsole, CtrlCTypedStillInterrupts) {
  PtySession s(scene({"wait"}));
  ASSERT_TRUE(s.wait_for_text("Waiting"));
  s.send("\x03");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_signal(), SIGINT);
  EXPECT_TRUE(s.termios_restored());
}

TEST(TerminalConsole, CtrlZAndTheOtherLineControlsArriveAsKeys) {
  PtySession s(scene({"keys"}));
  // This scene shows nothing before the first key, so raw mode is the sign that it is ready. Sent
  // earlier, Ctrl+Z or Ctrl+S would be acted on by the tty and never be read.
  ASSERT_TRUE(s.wait_for_raw_mode());
  s.send("\x1a\x13\x16\x0fq");  // Ctrl+Z, Ctrl+S, Ctrl+V, Ctrl+O
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.row(0), "26 19 22 15 113");
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(TerminalConsole, KeysTypedBeforeTheTerminalAnswersAreKept) {
  PtyOptions options = scene({"keys"});
  // These keys lie in the input ahead of the cursor report, so the program has to pick the report
  // out without losing them.
  options.keys_before_answer = "ab";
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_text("97 98"));
  s.send("q");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.row(0), "97 98 113");
}

TEST(TerminalConsole, TakesKeysFromAFileOnStandardInputAndStillDraws) {
  const std::string path = testing::TempDir() + "/console_scene_keys";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program opens it.
  std::ofstream(path) << "ab q";
  PtyOptions options = scene({"keys"});
  options.stdin_file = path;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  std::remove(path.c_str());
  EXPECT_EQ(s.row(0), "97 98 32 113");
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_TRUE(s.termios_restored());
}

class OutputElsewhere : public testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  // One file per test: the tests run side by side.
  std::string path_ = testing::TempDir() + "/console_scene_output_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name();
};

// Output to a file: the window is the terminal's size, in the default
// attribute, and what it shows goes to the file as text; the terminal the
// program runs in gets nothing, not even a query.
TEST_F(OutputElsewhere, HasAWindowWrittenAsTextAndLeavesTheTerminalAlone) {
  PtyOptions options = scene({"window"});
  options.stdout_file = path_;
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_TRUE(s.screen().contains("window 1 1 80 25 attribute 7"));

  PtyOptions clearing = scene({"clear"});
  clearing.stdout_file = path_;
  clearing.earlier_output = kEarlierOutput;
  PtySession t(clearing);
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.exit_code(), 0);
  EXPECT_EQ(t.row(0), "$ make");  // nothing cleared, nothing written
  EXPECT_EQ(t.output(), "");
  std::ifstream file(path_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "Cleared\n");
  EXPECT_TRUE(t.termios_restored());
}

TEST_F(OutputElsewhere, StillReadsKeysFromTheTerminal) {
  PtyOptions options = scene({"keys"});
  options.stdout_file = path_;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_raw_mode());
  s.send("q");
  // The scene ends on q, so its end shows that the key came from the terminal.
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_TRUE(s.termios_restored());
}

}  // namespace
