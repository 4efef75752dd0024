// The hand-off cases that only the Windows program has, under Wine: no host
// window at all, and the capture through the console's own output device when
// the standard output is redirected away from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PtySession;
using testing_support::ScratchDirectory;

// Nothing listens in the prefix: the two broadcasts find no window that
// claims, nothing is captured, and the run ends with its screen as it stands.
// What the broadcasts cost then is bench_handoff_windows's figure.
TEST(HandoffWindowsTest, WithoutAHostTheRunEndsWithItsScreen) {
  auto s = testing_support::start_exercise();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_worked_example(*s));
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 0);
  EXPECT_EQ(s->rows(), testing_support::screen_of(testing_support::worked_example_final_rows()));
}

// The standard output goes to a file, but the process still has its console:
// GetConsoleScreenBufferInfo fails on the file, and the screen is read
// through "CONOUT$". The console shows nothing of the dialogue then (the
// console calls on the file fail), but the host gets the console's screen,
// its size and cursor as the terminal has them, which it would not without
// the second way in.
TEST(HandoffWindowsTest, WithTheOutputRedirectedTheScreenIsTakenFromTheConsole) {
  ScratchDirectory out;
  ScratchDirectory redirected;
  const std::string output_file = redirected / "stdout.txt";
  auto host = testing_support::start_host(
      {"--claim", "first", "--count", "1", "--timeout", "20", "--out", out.path()});
  ASSERT_TRUE(host->wait_for_line("listening "));
  PtySession s({.program = "/bin/sh",
                .args = {"-c", "exec \"$0\" \"$1\" > \"$2\"", SECTORSUM_WINE, SECTORSUM_WINE_EXE,
                         output_file},
                .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C"},
                .rows = testing_support::kExerciseRows,
                .cols = testing_support::kExerciseCols,
                .wait_timeout = testing_support::exercise_program().patience});
  ASSERT_TRUE(s.wait_for_raw_mode());
  s.send("x\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 106);
  ASSERT_TRUE(host->wait_exit());
  EXPECT_EQ(host->exit_code(), 0);
  const std::uint32_t pid = testing_support::first_query_sender(*host);
  ASSERT_NE(pid, 0u);
  testing_support::expect_host_got_the_terminal_screen(out, s, pid);
}

// A run with no console at all (its input a pipe, its output a file, no
// terminal) has no screen buffer to read, so it makes no offer: no host
// claims a screen that would never come. The next run, with its console,
// is the first whose offer the host claims, and its screen comes.
TEST(HandoffWindowsTest, ARunWithoutAConsoleLeavesNoClaimBehind) {
  ScratchDirectory out;
  ScratchDirectory redirected;
  auto host = testing_support::start_host(
      {"--claim", "first", "--count", "1", "--timeout", "60", "--out", out.path()});
  ASSERT_TRUE(host->wait_for_line("listening "));
  // Out of the terminal's session, with nothing of the terminal on its
  // descriptors: Wine gives it no console.
  PtySession without(
      {.program = "/bin/sh",
       .args = {"-c", "printf 'x\\r\\n' | setsid \"$0\" \"$1\" > \"$2\" 2> \"$3\"", SECTORSUM_WINE,
                SECTORSUM_WINE_EXE, redirected / "stdout.txt", redirected / "stderr.txt"},
       .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C"},
       .wait_timeout = testing_support::exercise_program().patience});
  ASSERT_TRUE(without.wait_exit());
  EXPECT_EQ(without.exit_code(), 106);

  auto s = testing_support::start_exercise();
  ASSERT_TRUE(s->wait_for_prompt(testing_support::kOrderPrompt));
  s->send("x\r");
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 106);
  ASSERT_TRUE(host->wait_exit());
  EXPECT_EQ(host->exit_code(), 0);
  const auto claimed =
      std::count_if(host->lines().begin(), host->lines().end(), [](const std::string& line) {
        return line.starts_with("query ") && line.find(" claimed") != std::string::npos;
      });
  EXPECT_EQ(claimed, 1);
  const std::uint32_t pid = testing_support::first_query_sender(*host);
  ASSERT_NE(pid, 0u);
  testing_support::expect_host_got_the_terminal_screen(out, *s, pid);
}

}  // namespace
