// A signal that arrives while a prompt waits for a key finds the program
// inside the C library, where the frame pointer register may hold anything.
// The stop must still write its report, walk only real frames and put the tty
// back, also in the sanitized build, whose checks stop the run at the first
// misaligned or wild read; that is why this runs with the unit tests.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/error_report.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;

struct PromptSignal {
  const char* name;
  const char* typed;  // typed at the prompt; when empty, `signal` is sent
  int signal;
  int number;
};

void PrintTo(const PromptSignal& c, std::ostream* os) {
  *os << c.name;
}

class PromptSignalTest : public ::testing::TestWithParam<PromptSignal> {};

TEST_P(PromptSignalTest, StopsWithAReportAndTheTtyBack) {
  const PromptSignal& c = GetParam();
  PtyOptions options;
  options.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_fault_interrupt";
  options.cols = testing_support::kReportColumns;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_prompt("Name? ", std::chrono::seconds(20)));
  if (*c.typed)
    s.send(c.typed);
  else
    s.signal(c.signal);
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(20))) << "the program did not end";
  ASSERT_EQ(s.exit_signal(), 0) << "ended by signal " << s.exit_signal();
  EXPECT_EQ(s.exit_code(), c.number);
  const auto report = testing_support::find_error_report(s.rows());
  ASSERT_TRUE(report.has_value()) << ::testing::PrintToString(s.rows());
  EXPECT_EQ(report->number, c.number);
  ASSERT_FALSE(report->line_addresses.empty());
  EXPECT_EQ(report->line_addresses.front(), report->address);
  // The routine that waited, its callers up to the entry, and the empty line.
  EXPECT_GE(report->callers().size(), 3u) << ::testing::PrintToString(s.rows());
  EXPECT_TRUE(report->ends_with_empty_line);
  EXPECT_TRUE(s.termios_restored()) << "the tty mode was not put back";
}

INSTANTIATE_TEST_SUITE_P(Signals, PromptSignalTest,
                         ::testing::Values(PromptSignal{"CtrlC", "\x03", 0, 217},
                                           PromptSignal{"KillSegv", "", SIGSEGV, 216},
                                           PromptSignal{"KillBus", "", SIGBUS, 216},
                                           PromptSignal{"KillIll", "", SIGILL, 216},
                                           PromptSignal{"KillFpe", "", SIGFPE, 255},
                                           PromptSignal{"KillTrap", "", SIGTRAP, 255}));

}  // namespace
