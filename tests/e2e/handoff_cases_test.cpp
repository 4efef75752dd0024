// The final screen of real runs of the exercise, taken by a real host: the
// cases that are the same for the Linux program and host and for the Windows
// ones under Wine. The run goes under the pseudo-terminal fixture, so what
// the host saved is held against the screen a terminal emulator shows at the
// end of the same run. On Linux the host claims only the offers of the run
// the test started (--pid); under Wine the tests have a prefix to themselves
// and run one at a time, and the run's Windows process id comes from the
// host's log.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#if !defined(SECTORSUM_WINE_HOST_EXE)
#include "platform/linux/handoff/rendezvous.h"
#include "tests/support/unix_socket.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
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

// Hosts that hear a run's offer and never answer it, so that the end of the
// run waits for them. On Linux: sockets that listen and never take a
// connection, each of which holds a run for about a second, six seconds in
// all. Under Wine: a host window whose process is stopped, for which Wine's
// broadcast waits 2 s before it gives up. kEndedAtOnceWithin is well short
// of what is left of their wait 300 ms into it.
class SilentHosts {
 public:
#if defined(SECTORSUM_WINE_HOST_EXE)
  static constexpr std::chrono::milliseconds kEndedAtOnceWithin{1000};

  void start() {
    host_ =
        testing_support::start_host({"--claim", "none", "--timeout", "60", "--out", out_.path()});
    ASSERT_TRUE(host_->wait_for_line("listening "));
    ASSERT_EQ(::kill(host_->pid(), SIGSTOP), 0);
  }
  ~SilentHosts() {
    if (host_) ::kill(host_->pid(), SIGCONT);
  }

 private:
  ScratchDirectory out_;
  std::unique_ptr<HostProcess> host_;
#else
  static constexpr std::chrono::milliseconds kEndedAtOnceWithin{2000};

  void start() {
    platform::RendezvousPath directory;
    ASSERT_TRUE(platform::rendezvous_directory(directory));
    ASSERT_TRUE(platform::create_rendezvous_directory(directory.text));
    for (std::uint32_t k = 0; k < 6; ++k) {
      platform::RendezvousPath path;
      ASSERT_TRUE(platform::host_socket_path(directory.text, 0xffe00000u + k, path));
      paths_.push_back(path.text);
      sockets_.push_back(testing_support::listen_at(path.text, 8));
    }
  }
  ~SilentHosts() {
    for (const int fd : sockets_) ::close(fd);
    for (const std::string& path : paths_) ::unlink(path.c_str());
  }

 private:
  std::vector<std::string> paths_;
  std::vector<int> sockets_;
#endif
};

// A run brought to the point where its result is decided and its hand-off
// begins, and how it ends then on its own.
struct RunEnd {
  const char* name;
  void (*type_to_the_end)(PtySession& s);
  void (*expect_the_runs_own_end)(PtySession& s);
};

void PrintTo(const RunEnd& c, std::ostream* os) {
  *os << c.name;
}

// The Enter's line end moves the cursor below the row that waited for it;
// nothing but the end of the run comes after it.
void finish_the_dialogue(PtySession& s) {
  ASSERT_NO_FATAL_FAILURE(type_worked_example(s));
  const int below = static_cast<int>(testing_support::worked_example_final_rows().size()) + 1;
  ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == below; }))
      << testing_support::screen_text(s);
}

void expect_a_completed_run(PtySession& s) {
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.rows(), testing_support::screen_of(testing_support::worked_example_final_rows()));
  EXPECT_TRUE(s.wait_for_tty_mode_back());
}

// The report's last back-trace line names the entry; only the empty line
// that ends the report comes after it, before the hand-off.
void stop_at_the_order(PtySession& s) {
  ASSERT_TRUE(testing_support::answer(s, kOrderPrompt, "x"));
  ASSERT_TRUE(s.wait_for_text("EXE_ENTRY")) << testing_support::screen_text(s);
}

// One report, the run's own: no second one for the interrupt.
void expect_the_stop_at_the_order(PtySession& s) {
  EXPECT_TRUE(testing_support::stopped_with(s, 106, 1, "", {"INPUTOUTPUT", "main", "EXE_ENTRY"}));
}

class HandoffInterrupt : public ::testing::TestWithParam<RunEnd> {};

// The run's result is decided before the hand-off: Ctrl+C while the end of
// the run waits for hosts that never answer ends the wait at once, and the
// run ends as it would have, with its own exit code and its screen as it
// stands, with no report for the interrupt.
TEST_P(HandoffInterrupt, CtrlCEndsTheWaitAndTheRunKeepsItsOwnEnd) {
  SilentHosts hosts;
  ASSERT_NO_FATAL_FAILURE(hosts.start());
  auto s = start_exercise();
  ASSERT_NO_FATAL_FAILURE(GetParam().type_to_the_end(*s));
  ASSERT_FALSE(s->wait_exit(std::chrono::milliseconds(300))) << "the hosts did not hold the run";
  s->send("\x03");
  const auto pressed = Clock::now();
  ASSERT_TRUE(s->wait_exit());
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
  EXPECT_LT(waited, SilentHosts::kEndedAtOnceWithin) << "ended " << waited.count() << " ms later";
  GetParam().expect_the_runs_own_end(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HandoffInterrupt,
    ::testing::Values(RunEnd{"completed", finish_the_dialogue, expect_a_completed_run},
                      RunEnd{"stopped with 106", stop_at_the_order, expect_the_stop_at_the_order}),
    testing_support::case_name<RunEnd>);

}  // namespace
