// The fault programs run on a pseudo-terminal, as a person starts them, and
// the report is read from the terminal emulator's screen. Each program tells
// the test, on descriptor 3, the addresses of marks in its code, so that the
// report's addresses can be placed against them. The programs take the
// terminal into raw mode while they run; whatever way they end, the mode has
// to be put back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/fault_cases.h"
#include "tests/support/fault_run.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::FaultRun;
using testing_support::PtyOptions;
using testing_support::PtySession;

PtyOptions fault_program(const std::string& name) {
  PtyOptions options;
  options.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_" + name;
  options.cols = testing_support::kReportColumns;
  options.side_channel = true;
  return options;
}

// Waits for the end of the program and reads what it left.
FaultRun finished_run(PtySession& s) {
  EXPECT_TRUE(s.wait_exit()) << "the program did not end";
  return testing_support::read_fault_run(s.side_output(), s.rows());
}

// The program had the terminal in raw mode while it waited for the answer to
// its query, and has put the mode back.
void expect_tty_restored(const PtySession& s) {
  ASSERT_TRUE(s.termios_at_first_answer().has_value()) << "no query was answered";
  EXPECT_FALSE(testing_support::same_termios(*s.termios_at_first_answer(), s.termios_before()))
      << "the program did not change the tty mode";
  EXPECT_TRUE(s.termios_restored()) << "the tty mode was not put back";
}

// Runs the fault table's column of the Linux processor the tests are built
// for (tests/support/fault_cases.h).
// Whatever way the program ends, the tty mode is back.
class FaultTable : public ::testing::TestWithParam<testing_support::FaultCase> {};

TEST_P(FaultTable, EndsAsTheTableSays) {
  const testing_support::FaultCase& c = GetParam();
  const testing_support::FaultOnPlatform& here =
      testing_support::column(c, testing_support::kLinuxHere);
  PtySession s(fault_program(here.program));
  if (c.prompt != nullptr) {
    ASSERT_TRUE(s.wait_for_prompt(c.prompt));
    s.send("\x03");
  }
  const FaultRun run = finished_run(s);
  if (here.ending == testing_support::kLeftToTheSystem) {
    // The default action of the fault's signal, with no report.
    EXPECT_EQ(s.exit_code(), -1);
    EXPECT_EQ(s.exit_signal(), SIGSEGV);
    EXPECT_FALSE(run.report.has_value()) << ::testing::PrintToString(s.rows());
  } else {
    ASSERT_NO_FATAL_FAILURE(testing_support::expect_ending(s, run, here.ending));
  }
  expect_tty_restored(s);
  testing_support::expect_fault_checks(c, s, run);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::ValuesIn(testing_support::fault_cases_on(testing_support::kLinuxHere)),
    testing_support::case_name<testing_support::FaultCase>);

}  // namespace
