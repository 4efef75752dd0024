// The fault programs built for Windows (tests/windows/CMakeLists.txt) run
// under Wine on a pseudo-terminal, in the tests' own Wine prefix, and are
// checked as on Linux (tests/support/fault_run.h). A Windows program has no
// descriptor of the test's but the terminal, so it appends its marks to the
// file that SECTORSUM_MARKS_FILE names. Where Wine or 32-bit Windows code
// gives another number than Linux, docs/windows.md says why. Wine's console,
// not the program, keeps the tty mode.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/fault_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::FaultRun;
using testing_support::PtySession;

// A Wine start takes a few tenths of a second, more on a busy machine.
constexpr std::chrono::seconds kRunTimeout{30};

struct WineRun {
  std::unique_ptr<PtySession> session;
  FaultRun run;
};

// Runs tp_NAME.exe to its end and reads its marks and its report. Wine's
// drive Z: is the Linux root, so the marks file is named by its Linux path.
WineRun run_under_wine(const std::string& name) {
  const testing_support::ScratchDirectory scratch;
  const std::string marks_file = scratch / "marks";
  auto s = std::make_unique<PtySession>(testing_support::PtyOptions{
      .program = SECTORSUM_WINE,
      .args = {std::string(SECTORSUM_WINE_PROGRAMS) + "/tp_" + name + ".exe"},
      .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all",
              "SECTORSUM_MARKS_FILE=Z:" + marks_file},
      .cols = testing_support::kReportColumns,
      .wait_timeout = kRunTimeout});
  EXPECT_TRUE(s->wait_exit(kRunTimeout)) << "the program did not end";
  s->settle();
  std::ifstream file(marks_file);
  const std::string marks{std::istreambuf_iterator<char>(file), {}};
  FaultRun run = testing_support::read_fault_run(marks, s->rows());
  return {std::move(s), std::move(run)};
}

struct WineFault {
  const char* program;
  int number;
};

void PrintTo(const WineFault& c, std::ostream* os) {
  *os << c.program;
}

class WineSingleFaultTest : public ::testing::TestWithParam<WineFault> {};

TEST_P(WineSingleFaultTest, StopsWithTheNumberAtTheFaultingInstruction) {
  const WineFault& c = GetParam();
  const WineRun w = run_under_wine(c.program);
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, c.number));
  testing_support::expect_stop_in_the_faulting_statement(w.run);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WineSingleFaultTest,
    ::testing::Values(WineFault{"fault_null_write", 216}, WineFault{"fault_integer_divide", 200},
                      WineFault{"fault_illegal_instruction", 216},
                      WineFault{"fault_privileged", 218}, WineFault{"fault_clear_interrupts", 218},
                      // 32-bit code only (see WineIntegerOverflowTest).
                      WineFault{"fault_into", 215}, WineFault{"fault_deferred_overflow", 205},
                      WineFault{"fault_breakpoint", 255},
                      // An SSE exception of 32-bit code comes as "multiple
                      // traps", a code of error severity with no row: 217.
                      WineFault{"fault_double_divide", 217},
                      // After a dismissed access violation on a prefetch.
                      WineFault{"fault_prefetch", 216}),
    [](const auto& info) { return std::string(info.param.program); });

// INTO traps: the processor and Wine leave the instruction pointer past it,
// and the report still names the INTO.
TEST(WineIntegerOverflowTest, IsReportedAtTheIntoThatTrapped) {
  const WineRun w = run_under_wine("fault_into");
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, 215));
  EXPECT_EQ(w.run.report->address, w.run.mark("into_traps"));
}

TEST(WineDeferredOverflowTest, IsReportedAtTheNextX87InstructionAfterWhatCameBetween) {
  const WineRun w = run_under_wine("fault_deferred_overflow");
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, 205));
  testing_support::expect_stop_after_what_came_between(*w.session, w.run);
}

TEST(WinePrefetchTest, AnAccessViolationOnAPrefetchIsDismissed) {
  const WineRun w = run_under_wine("fault_prefetch");
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, 216));
  EXPECT_TRUE(testing_support::shows_row(*w.session, "the prefetch was dismissed"))
      << ::testing::PrintToString(w.session->rows());
}

TEST(WineUnderflowTest, ResultsBelowTheNormalRangePassQuietly) {
  const WineRun w = run_under_wine("fault_underflow");
  EXPECT_EQ(w.session->exit_code(), 0);
  EXPECT_FALSE(w.run.report.has_value());
  testing_support::expect_underflow_rows(*w.session);
}

TEST(WineStackOverflowTest, UnboundedRecursionStopsInTheStackCheck) {
  const WineRun w = run_under_wine("fault_recursion");
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, 202));
  testing_support::expect_stop_in_the_stack_check(w.run);
}

// The thread's stack runs out: the stop runs on a stack of its own and
// reports the faulting instruction in the procedure, whose recursive call is
// every caller line up to a character device's limit of 9.
TEST(WineStackOverflowTest, RunningOutOfStackStopsAtTheFaultingInstruction) {
  const WineRun w = run_under_wine("fault_stack_exhaustion");
  ASSERT_NO_FATAL_FAILURE(testing_support::expect_stopped_with(*w.session, w.run, 202));
  testing_support::expect_stop_in_the_recursion(w.run);
  const auto callers = w.run.report->callers();
  EXPECT_EQ(callers.size(), 9u);
  for (const std::uintptr_t caller : callers) EXPECT_EQ(caller, w.run.mark("deep_returns"));
}

// The seventeenth waiting fault is the system's: Wine's own handling names
// the fault on the terminal (its debugger, with the crash dialog off in the
// tests' prefix) and ends the process, with no report of the program's. The
// exit code is Wine's: the code's low byte (5) mostly, 0 at times when the
// debugger ends the process first.
TEST(WineWaitingLimitTest, AFaultBeyondSixteenWaitingIsLeftToTheSystem) {
  const WineRun w = run_under_wine("fault_waiting_limit");
  EXPECT_EQ(w.session->exit_signal(), 0);
  EXPECT_NE(w.session->output().find("Unhandled page fault on write access to 00000000"),
            std::string::npos)
      << w.session->output();
  EXPECT_FALSE(w.run.report.has_value()) << ::testing::PrintToString(w.session->rows());
}

}  // namespace
