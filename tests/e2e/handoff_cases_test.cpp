// The final screen of real runs of the exercise, taken by a real host: the
// cases that are the same for the Linux program and host and for the Windows
// ones under Wine. The run goes under the pseudo-terminal fixture, so what
// the host saved is held against the screen a terminal emulator shows at the
// end of the same run. On Linux the host claims only the offers of the run
// the test started (--pid); under Wine the tests have a prefix to themselves
// and run one at a time, and the run's Windows process id comes from the
// host's log.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::HostProcess;
using testing_support::kOrderPrompt;
using testing_support::lines_of;
using testing_support::log_lines_starting;
using testing_support::PtySession;
using testing_support::read_file;
using testing_support::ScratchDirectory;
using testing_support::start_exercise;
using testing_support::start_host;
using testing_support::type_worked_example;

std::vector<std::string> host_args(const std::string& claim, const PtySession& s,
                                   const ScratchDirectory& out, const char* timeout = "20") {
  std::vector<std::string> args = {"--claim",   claim,   "--count", "1",
                                   "--timeout", timeout, "--out",   out.path()};
#if !defined(SECTORSUM_WINE_HOST_EXE)
  args.insert(args.end(), {"--pid", std::to_string(s.pid())});
#else
  (void)s;
#endif
  return args;
}

// The run's process id as the host knows it.
std::uint32_t run_pid(const PtySession& s, const HostProcess& host) {
#if defined(SECTORSUM_WINE_HOST_EXE)
  (void)s;
  return testing_support::first_query_sender(host);
#else
  (void)host;
  return static_cast<std::uint32_t>(s.pid());
#endif
}

// The number after `name=` in a log line.
std::uint32_t field(const std::string& line, const std::string& name) {
  const auto at = line.find(" " + name + "=");
  if (at == std::string::npos) return 0;
  return static_cast<std::uint32_t>(std::stoul(line.substr(at + name.size() + 2), nullptr, 0));
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheFirstOfferReceivesTheFinalScreen) {
  ScratchDirectory out;
  auto s = start_exercise();
  auto host = start_host(host_args("first", *s, out));
  ASSERT_TRUE(host->wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(*s));
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 0);
  // The capture closes the standard output; the terminal still gets its
  // mode back.
  EXPECT_TRUE(s->termios_restored());
  ASSERT_TRUE(host->wait_exit());
  EXPECT_EQ(host->exit_code(), 0);
  const std::uint32_t pid = run_pid(*s, *host);
  ASSERT_NE(pid, 0u);
  EXPECT_EQ(log_lines_starting(*host, "query ", pid).size(), 1u);
  EXPECT_EQ(
      log_lines_starting(*host, "query 0xc333 first=" + std::to_string(pid) + " ", pid).size(), 1u);
  testing_support::expect_final_screen_of(out, *s, pid);
  // The colours travel too: the run writes grey on black throughout, which
  // the terminal shows in its own default colours, and so does the file.
  const auto ansi = lines_of(read_file(out / "screen-1.ansi"));
  const auto text = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_EQ(ansi.size(), text.size());
  for (std::size_t y = 0; y < ansi.size(); ++y) {
    const std::string row =
        text[y] + std::string(testing_support::kExerciseCols - text[y].size(), ' ');
    EXPECT_EQ(ansi[y], "\x1b[0m" + row + "\x1b[0m") << y;
  }
  for (int y = 0; y < testing_support::kExerciseRows; ++y)
    for (int x = 0; x < testing_support::kExerciseCols; ++x)
      EXPECT_EQ(s->colours(y, x), testing_support::CellColours{})
          << "row " << y << ", column " << x;
  testing_support::expect_page_shows_the_terminal_screen(out, *s);
  // The log went to standard error, none of it to standard output.
  EXPECT_EQ(host->standard_output(), "");
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheThreadQueryReceivesTheScreenAtTheSecondOffer) {
  ScratchDirectory out;
  auto s = start_exercise();
  auto host = start_host(host_args("thread", *s, out));
  ASSERT_TRUE(host->wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(type_worked_example(*s));
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 0);
  ASSERT_TRUE(host->wait_exit());
  EXPECT_EQ(host->exit_code(), 0);
  const std::uint32_t pid = run_pid(*s, *host);
  const std::string pid_text = std::to_string(pid);
  const std::vector<std::string> queries = log_lines_starting(*host, "query ", pid);
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid_text + " ", 0), 0u) << queries[0];
  EXPECT_EQ(queries[0].substr(queries[0].size() - 7), " passed");
  // The thread query names the run's thread and process; the second offer
  // names the same thread.
  const std::uint32_t tid = field(queries[1], "first");
  EXPECT_EQ(queries[1], "query 0xc336 first=" + std::to_string(tid) + " second=0x" +
                            testing_support::hex8(pid) + " from=" + pid_text + " claimed");
  // The Linux program's only thread has the process's id; Windows gives
  // every thread an id of its own.
  if (testing_support::exercise_program().under_wine) {
    EXPECT_NE(tid, pid);
  } else {
    EXPECT_EQ(tid, pid);
  }
  EXPECT_EQ(queries[2].rfind("query 0xc333 first=" + std::to_string(tid) + " ", 0), 0u)
      << queries[2];
  EXPECT_EQ(queries[2].substr(queries[2].size() - 8), " claimed");
  testing_support::expect_final_screen_of(out, *s, pid);
}

TEST(HandoffEndToEndTest, AHostThatClaimsNeitherReceivesNothingAndTheRunEndsAsWithoutIt) {
  ScratchDirectory out;
  std::string output_with_host;
  std::vector<std::string> screen_with_host;
  {
    auto s = start_exercise();
    auto host = start_host(host_args("none", *s, out, "2"));
    ASSERT_TRUE(host->wait_for_line("listening "));
    ASSERT_NO_FATAL_FAILURE(type_worked_example(*s));
    ASSERT_TRUE(s->wait_exit());
    EXPECT_EQ(s->exit_code(), 0);
    ASSERT_TRUE(host->wait_exit());
    EXPECT_EQ(host->exit_code(), 2);  // timed out without a screen
    const std::uint32_t pid = run_pid(*s, *host);
    const std::string pid_text = std::to_string(pid);
    const std::vector<std::string> queries = log_lines_starting(*host, "query ", pid);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid_text + " ", 0), 0u) << queries[0];
    EXPECT_EQ(queries[1].rfind("query 0xc336 first=", 0), 0u) << queries[1];
    EXPECT_TRUE(log_lines_starting(*host, "screen ", pid).empty());
    output_with_host = s->output();
    screen_with_host = s->rows();
  }
  EXPECT_FALSE(std::ifstream(out / "screen-1.txt").good());

  // Without a host of its own, the terminal shows the same run.
  auto alone = start_exercise();
  ASSERT_NO_FATAL_FAILURE(type_worked_example(*alone));
  ASSERT_TRUE(alone->wait_exit());
  EXPECT_EQ(alone->exit_code(), 0);
  EXPECT_EQ(alone->output(), output_with_host);
  EXPECT_EQ(alone->rows(), screen_with_host);
}

// A run that stops with a run-time error offers its screen too, the report
// on it, and keeps its exit code.
TEST(HandoffEndToEndTest, ARunEndedByARunTimeErrorOffersTheScreenWithTheReport) {
  ScratchDirectory out;
  auto s = start_exercise();
  auto host = start_host(host_args("first", *s, out));
  ASSERT_TRUE(host->wait_for_line("listening "));
  ASSERT_TRUE(s->wait_for_prompt(kOrderPrompt));
  s->send("x\r");
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 106);
  ASSERT_TRUE(host->wait_exit());
  EXPECT_EQ(host->exit_code(), 0);
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Vvedite koli4estvo strok i stolbcov - x");
  EXPECT_EQ(rows[1].rfind("Runtime error 106 at $", 0), 0u) << rows[1];
  testing_support::expect_host_got_the_terminal_screen(out, *s, run_pid(*s, *host));
}

}  // namespace
