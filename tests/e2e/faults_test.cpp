// The fault programs run on a pseudo-terminal, as a person starts them, and
// the report is read from the terminal emulator's screen. Each program tells
// the test, on descriptor 3, the addresses of marks in its code, so that the
// report's addresses can be placed against them. The programs take the
// terminal into raw mode while they run; whatever way they end, the mode has
// to be put back.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/error_report.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::ErrorReport;
using testing_support::find_error_report;
using testing_support::PtyOptions;
using testing_support::PtySession;

PtyOptions fault_program(const std::string& name) {
  PtyOptions options;
  options.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_" + name;
  options.cols = testing_support::kReportColumns;
  options.side_channel = true;
  return options;
}

// The program's "mark NAME ADDRESS" lines.
std::map<std::string, std::uintptr_t> marks_of(const PtySession& s) {
  std::map<std::string, std::uintptr_t> marks;
  std::istringstream lines(s.side_output());
  for (std::string word, name, address; lines >> word >> name >> address;)
    if (word == "mark") marks[name] = std::stoull(address, nullptr, 16);
  return marks;
}

struct FaultRun {
  std::map<std::string, std::uintptr_t> marks;
  std::optional<ErrorReport> report;

  std::uintptr_t mark(const std::string& name) const {
    const auto it = marks.find(name);
    EXPECT_NE(it, marks.end()) << "no mark " << name;
    return it == marks.end() ? 0 : it->second;
  }
};

// Waits for the end of the program and reads what it left.
FaultRun finished_run(PtySession& s) {
  EXPECT_TRUE(s.wait_exit()) << "the program did not end";
  return FaultRun{marks_of(s), find_error_report(s.rows())};
}

// The program had the terminal in raw mode while it waited for the answer to
// its query, and has put the mode back.
void expect_tty_restored(const PtySession& s) {
  ASSERT_TRUE(s.termios_at_first_answer().has_value()) << "no query was answered";
  EXPECT_FALSE(testing_support::same_termios(*s.termios_at_first_answer(), s.termios_before()))
      << "the program did not change the tty mode";
  EXPECT_TRUE(s.termios_restored()) << "the tty mode was not put back";
}

// The report's first line is the error address.
void expect_address_line_first(const ErrorReport& report) {
  ASSERT_FALSE(report.line_addresses.empty()) << "no back-trace line";
  EXPECT_EQ(report.line_addresses.front(), report.address);
}

// The program stopped itself with the report of `number`: that exit code, the
// report's header with its address again as the first back-trace line, the
// empty line that ends the report, and the tty mode put back.
void expect_stopped_with(const PtySession& s, const FaultRun& run, int number) {
  ASSERT_EQ(s.exit_signal(), 0) << "ended by signal " << s.exit_signal();
  EXPECT_EQ(s.exit_code(), number);
  ASSERT_TRUE(run.report.has_value()) << ::testing::PrintToString(s.rows());
  EXPECT_EQ(run.report->number, number);
  expect_address_line_first(*run.report);
  EXPECT_TRUE(run.report->ends_with_empty_line);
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
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with(s, run, c.number));
  EXPECT_GE(run.report->address, run.mark("fault_begins"));
  EXPECT_LT(run.report->address, run.mark("fault_ends"));
  const auto callers = run.report->callers();
  ASSERT_FALSE(callers.empty());
  EXPECT_EQ(callers.front(), run.mark("call_returns"));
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

bool shows_row(const PtySession& s, const std::string& text) {
  for (const std::string& row : s.rows())
    if (row == text) return true;
  return false;
}

TEST(DeferredOverflowTest, IsReportedAtTheNextX87InstructionAfterWhatCameBetween) {
  PtySession s(fault_program("fault_deferred_overflow"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with(s, run, 205));
  EXPECT_FALSE(run.report->address >= run.mark("store_begins") &&
               run.report->address < run.mark("store_ends"))
      << "reported at the store";
  // The line written between the store and the load stands above the report,
  // and the store left the double as it was.
  const std::vector<std::string> rows = s.rows();
  std::size_t between = rows.size();
  for (std::size_t y = 0; y < rows.size(); ++y)
    if (rows[y] == "after the store, the double unchanged") between = y;
  EXPECT_LT(between, run.report->row);
  EXPECT_EQ(run.report->text_before, "");
  EXPECT_FALSE(s.screen().contains("after the load"));
}

std::string bits_of(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

TEST(UnderflowTest, ResultsBelowTheNormalRangePassQuietly) {
  PtySession s(fault_program("fault_underflow"));
  const FaultRun run = finished_run(s);
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_FALSE(run.report.has_value());
  const double subnormal = 1e-310;
  ASSERT_LT(subnormal, DBL_MIN);
  EXPECT_TRUE(shows_row(s, "subnormal " + bits_of(subnormal)))
      << ::testing::PrintToString(s.rows());
  EXPECT_TRUE(shows_row(s, "zero      " + bits_of(0.0)));
  EXPECT_TRUE(shows_row(s, "reloaded  " + bits_of(subnormal)));
  EXPECT_TRUE(shows_row(s, "quotient  " + bits_of(DBL_MIN / 3.0)));
  expect_tty_restored(s);
}

// The stack check stops the recursion: the address is a point inside the
// check, and the first caller is the procedure being entered.
TEST(StackOverflowTest, UnboundedRecursionStopsInTheStackCheck) {
  PtySession s(fault_program("fault_recursion"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with(s, run, 202));
  EXPECT_GT(run.report->address, run.mark("stack_check"));
  EXPECT_LT(run.report->address, run.mark("stack_check") + 0x100);
  const auto callers = run.report->callers();
  ASSERT_GE(callers.size(), 2u);
  EXPECT_EQ(callers[0], run.mark("check_returns"));
  EXPECT_EQ(callers[1], run.mark("recursion_returns"));
  // On a character device the walk ends after 9 caller lines.
  EXPECT_EQ(callers.size(), 9u);
}

// Without a stack check the stack itself runs out; the stop then runs on a
// stack of its own and reports the faulting instruction in the procedure.
TEST(StackOverflowTest, RunningOutOfStackStopsAtTheFaultingInstruction) {
  PtySession s(fault_program("fault_stack_overflow"));
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with(s, run, 202));
  EXPECT_GE(run.report->address, run.mark("deep_begins"));
  EXPECT_LT(run.report->address, run.mark("deep_ends"));
  const auto callers = run.report->callers();
  ASSERT_FALSE(callers.empty());
  EXPECT_EQ(callers.front(), run.mark("deep_returns"));
}

TEST(InterruptTest, CtrlCAtAPromptStopsWith217) {
  PtySession s(fault_program("fault_interrupt"));
  ASSERT_TRUE(s.wait_for_prompt("Name? "));
  s.send("\x03");
  const FaultRun run = finished_run(s);
  ASSERT_NO_FATAL_FAILURE(expect_stopped_with(s, run, 217));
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
