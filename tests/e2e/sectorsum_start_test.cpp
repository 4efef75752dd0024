// The program itself in the terminal: how it starts, and that every way it
// ends leaves the tty mode as it found it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ScreenPos;

// Drives the real program through its dialogue: the order first, then the matrix elements, then a
// last Enter. The tests wait for a prompt before they type, and look at the screen, the exit
// status and the tty mode afterwards. The trailing blank belongs to the prompt and counts for the
// cursor, though rows are read without it.
constexpr const char* kOrderPrompt = "Vvedite koli4estvo strok i stolbcov - ";

PtyOptions sectorsum() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  // The window must not be blank at the start, or the test of clearing would pass without any
  // clearing.
  options.earlier_output = "$ ls\r\nREADME.md  app  console\r\n$ sectorsum\r\n";
  return options;
}

TEST(SectorsumStart, ClearsTheWindowAndAsksForTheOrderAtTheTopLeft) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  std::vector<std::string> expected(25, "");
  expected[0] =
      "Vvedite koli4estvo strok i stolbcov -";  // the rows are read without trailing blanks
  EXPECT_EQ(s.rows(), expected);
  // The prompt is 38 characters long with its blank, so the cursor stands in column 38, counted
  // from 0.
  EXPECT_EQ(s.cursor(), (ScreenPos{0, static_cast<int>(std::string(kOrderPrompt).size())}));
}

TEST(SectorsumStart, EchoesTheTypedOrderAfterThePrompt) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("3");
  ASSERT_TRUE(s.wait_for_text(std::string(kOrderPrompt) + "3"));
  EXPECT_EQ(s.cursor(), (ScreenPos{0, static_cast<int>(std::string(kOrderPrompt).size()) + 1}));
}

TEST(SectorsumEnd, ACompleteRunEndsWithExitCode0AndTheTtyModeBack) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("3\r");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Waiting for the prompt of this very element makes a wrong order of questions fail here.
      ASSERT_TRUE(
          s.wait_for_prompt("A[" + std::to_string(i) + ", " + std::to_string(j) + "] = ? "));
      // The elements are 1 to 9 row by row: A[2, 3] gets 3 * 1 + 3 = 6.
      s.send(std::to_string(3 * (i - 1) + j) + "\r");
    }
  ASSERT_TRUE(s.wait_for_text("diagonalej"));
  ASSERT_FALSE(s.exited());  // waiting for Enter
  s.send("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_TRUE(s.termios_restored());
  // The last screen stays as the run left it: the matrix and the result.
  EXPECT_TRUE(s.screen().contains("MATRICA"));
  EXPECT_TRUE(s.screen().contains("diagonalej"));
}

TEST(SectorsumEnd, AFailedCheckShowsTheReportAndEndsWithItsNumberAndTheTtyModeBack) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("abc\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 106);
  EXPECT_TRUE(s.termios_restored());
  EXPECT_EQ(s.row(0), std::string(kOrderPrompt) + "abc");
  // Only the beginning is compared, since the address follows the dollar sign.
  EXPECT_EQ(s.row(1).rfind("Runtime error 106 at $", 0), 0u) << s.row(1);
}

TEST(SectorsumEnd, ATerminatedRunLeavesTheScreenAndPutsTheTtyModeBack) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  // The mode must differ now, or finding it restored at the end would prove nothing.
  ASSERT_FALSE(s.termios_restored());
  s.signal(SIGTERM);
  ASSERT_TRUE(s.wait_exit());
  // The run has to end by the signal itself; an ordinary exit with some code would fail here.
  EXPECT_EQ(s.exit_signal(), SIGTERM);
  EXPECT_TRUE(s.termios_restored());
  EXPECT_EQ(s.row(0), "Vvedite koli4estvo strok i stolbcov -");
}

}  // namespace
