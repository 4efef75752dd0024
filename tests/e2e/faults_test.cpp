// The fault programs run on a pseudo-terminal, as a person starts them, and
// the report is read from the terminal emulator's screen. Each program tells
// the test, on descriptor 3, the addresses of marks in its code, so that the
// report's addresses can be placed against them. The programs take the
// terminal into raw mode while they run; whatever way they end, the mode has
// to be put back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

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

// The program stopped itself with the report of `number` (see
// testing_support::expect_stopped_with), and the tty mode is back.
void expect_stopped_with_tty_back(const PtySession& s, const FaultRun& run, int number) {
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(s, run, number));
  expect_tty_restored(s);
}

struct SingleFault {
  const char* program;
  int number;
};

void PrintTo(const SingleFault& c, std::ostream* os) {
  *os << c.program;
}

class SingleFaultTest : public ::testing::TestWithParam<SingleFault> {};

// The report's address is the faulting instruction itself, which lies between
// the marks around the faulting statement, and the first caller line is the
// return point behind the call of the faulting procedure.
TEST_P(SingleFaultTest, StopsWithTheNumberAtTheFaultingInstruction) {
  const SingleFault& c = GetParam();
  PtySession s(fault_program(c.program));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with_tty_back(s, run, c.number));
  testing_support::expect_stop_in_the_faulting_statement(run);
}

INSTANTIATE_TEST_SUITE_P(Faults, SingleFaultTest,
                         ::testing::Values(SingleFault{"fault_null_write", 216},
                                           SingleFault{"fault_integer_divide", 200},
                                           SingleFault{"fault_double_divide", 200},
                                           SingleFault{"fault_illegal_instruction", 216},
                                           SingleFault{"fault_privileged", 218},
                                           SingleFault{"fault_deferred_overflow", 205},
                                           SingleFault{"fault_integer_overflow", 215},
                                           SingleFault{"fault_breakpoint", 255},
                                           SingleFault{"fault_alignment_check", 255},
                                           SingleFault{"fault_bus_error", 216}));

TEST(DeferredOverflowTest, IsReportedAtTheNextX87InstructionAfterWhatCameBetween) {
  PtySession s(fault_program("fault_deferred_overflow"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with_tty_back(s, run, 205));
  testing_support::expect_stop_after_what_came_between(s, run);
}

TEST(UnderflowTest, ResultsBelowTheNormalRangePassQuietly) {
  PtySession s(fault_program("fault_underflow"));
  const FaultRun run = finished_run(s);
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_FALSE(run.report.has_value());
  testing_support::expect_underflow_rows(s);
  expect_tty_restored(s);
}

// The stack check stops the recursion: the address is a point inside the
// check, and the first caller is the procedure being entered.
TEST(StackOverflowTest, UnboundedRecursionStopsInTheStackCheck) {
  PtySession s(fault_program("fault_recursion"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with_tty_back(s, run, 202));
  testing_support::expect_stop_in_the_stack_check(run);
}

// Without a stack check the stack itself runs out; the stop then runs on a
// stack of its own and reports the faulting instruction in the procedure.
TEST(StackOverflowTest, RunningOutOfStackStopsAtTheFaultingInstruction) {
  PtySession s(fault_program("fault_stack_overflow"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with_tty_back(s, run, 202));
  testing_support::expect_stop_in_the_recursion(run);
}

TEST(InterruptTest, CtrlCAtAPromptStopsWith217) {
  PtySession s(fault_program("fault_interrupt"));
  ASSERT_TRUE(s.wait_for_prompt("Name? "));
  s.send("\x03");
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with_tty_back(s, run, 217));
  // Nothing was typed: the report begins behind the prompt, where the cursor
  // stood.
  EXPECT_EQ(run.report->text_before, "Name? ");
  EXPECT_FALSE(run.report->callers().empty());
}

TEST(WaitingLimitTest, AFaultBeyondSixteenWaitingTakesTheDefaultAction) {
  PtySession s(fault_program("fault_waiting_limit"));
  const FaultRun run = finished_run(s);
  EXPECT_EQ(s.exit_code(), -1);
  EXPECT_EQ(s.exit_signal(), SIGSEGV);
  EXPECT_FALSE(run.report.has_value()) << ::testing::PrintToString(s.rows());
  expect_tty_restored(s);
}

}  // namespace
