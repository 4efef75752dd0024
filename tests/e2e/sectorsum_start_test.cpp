// The program itself at start-up, as a person sees it in the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ScreenPos;

constexpr const char* kOrderPrompt = "Vvedite koli4estvo strok i stolbcov - ";

PtyOptions sectorsum() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  options.earlier_output = "$ ls\r\nREADME.md  app  console\r\n$ sectorsum\r\n";
  return options;
}

TEST(SectorsumStart, ClearsTheWindowAndAsksForTheOrderAtTheTopLeft) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_text("Vvedite"));
  s.settle();
  std::vector<std::string> expected(25, "");
  expected[0] =
      "Vvedite koli4estvo strok i stolbcov -";  // the rows are read without trailing blanks
  EXPECT_EQ(s.rows(), expected);
  EXPECT_EQ(s.cursor(), (ScreenPos{0, static_cast<int>(std::string(kOrderPrompt).size())}));
}

TEST(SectorsumStart, EchoesTheTypedOrderAfterThePrompt) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_text("Vvedite"));
  ASSERT_TRUE(s.wait_for_raw_mode());
  s.send("3");
  ASSERT_TRUE(s.wait_for_text(std::string(kOrderPrompt) + "3"));
  EXPECT_EQ(s.cursor(), (ScreenPos{0, static_cast<int>(std::string(kOrderPrompt).size()) + 1}));
}

TEST(SectorsumStart, ATerminatedRunLeavesTheScreenAndPutsTheTtyModeBack) {
  PtySession s(sectorsum());
  ASSERT_TRUE(s.wait_for_text("Vvedite"));
  ASSERT_FALSE(s.termios_restored());
  s.signal(SIGTERM);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_signal(), SIGTERM);
  EXPECT_TRUE(s.termios_restored());
  EXPECT_EQ(s.row(0), "Vvedite koli4estvo strok i stolbcov -");
}

}  // namespace
