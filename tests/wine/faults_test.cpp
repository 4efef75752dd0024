// The fault programs built for Windows (tests/windows/CMakeLists.txt) run
// under Wine on a pseudo-terminal, in the tests' own Wine prefix; the report
// is read from the terminal emulator's screen. A Windows program has no
// descriptor of the test's but the terminal, so it appends its marks to the
// file that SECTORSUM_MARKS_FILE names. Where Wine or 32-bit Windows code
// gives another number than Linux, docs/windows.md says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/error_report.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::ErrorReport;
using testing_support::find_error_report;
using testing_support::PtySession;
using testing_support::ScratchDirectory;

// A Wine start takes a few tenths of a second, more on a busy machine.
constexpr std::chrono::seconds kRunTimeout{30};

struct WineFaultRun {
  ScratchDirectory scratch;
  std::unique_ptr<PtySession> session;
  std::map<std::string, std::uintptr_t> marks;
  std::optional<ErrorReport> report;

  std::uintptr_t mark(const std::string& name) const {
    const auto it = marks.find(name);
    EXPECT_NE(it, marks.end()) << "no mark " << name;
    return it == marks.end() ? 0 : it->second;
  }
  bool shows_row(const std::string& text) const {
    for (const std::string& row : session->rows())
      if (row == text) return true;
    return false;
  }
};

// Runs tp_NAME.exe to its end and reads its marks and its report. Wine's own
// drive Z: is the Linux root, so the marks file is named by its Linux path.
std::unique_ptr<WineFaultRun> run_under_wine(const std::string& name) {
  auto run = std::make_unique<WineFaultRun>();
  const std::string marks_file = run->scratch / "marks";
  run->session = std::make_unique<PtySession>(testing_support::PtyOptions{
      .program = SECTORSUM_WINE,
      .args = {std::string(SECTORSUM_WINE_PROGRAMS) + "/tp_" + name + ".exe"},
      .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all",
              "SECTORSUM_MARKS_FILE=Z:" + marks_file},
      .cols = testing_support::kReportColumns});
  EXPECT_TRUE(run->session->wait_exit(kRunTimeout)) << "the program did not end";
  run->session->settle();
  std::ifstream lines(marks_file);
  for (std::string word, mark, address; lines >> word >> mark >> address;)
    if (word == "mark") run->marks[mark] = std::stoull(address, nullptr, 16);
  run->report = find_error_report(run->session->rows());
  return run;
}

// The report's header, its line for the error address and its empty last
// line; the exit code is the number.
void expect_report(const WineFaultRun& run, int number) {
  ASSERT_EQ(run.session->exit_signal(), 0) << "ended by signal " << run.session->exit_signal();
  EXPECT_EQ(run.session->exit_code(), number);
  ASSERT_TRUE(run.report.has_value()) << ::testing::PrintToString(run.session->rows());
  EXPECT_EQ(run.report->number, number);
  ASSERT_FALSE(run.report->line_addresses.empty()) << "no back-trace line";
  EXPECT_EQ(run.report->line_addresses.front(), run.report->address);
  EXPECT_TRUE(run.report->ends_with_empty_line);
}

struct WineFault {
  const char* program;
  int number;
};

void PrintTo(const WineFault& c, std::ostream* os) {
  *os << c.program;
}

class WineSingleFaultTest : public ::testing::TestWithParam<WineFault> {};

// The report's address lies between the marks around the faulting statement,
// and the first caller line is the return point behind the call of the
// faulting procedure.
TEST_P(WineSingleFaultTest, StopsWithTheNumberAtTheFaultingInstruction) {
  const WineFault& c = GetParam();
  const auto run = run_under_wine(c.program);
  expect_report(*run, c.number);
  if (!run->report) return;
  EXPECT_GE(run->report->address, run->mark("fault_begins"));
  EXPECT_LT(run->report->address, run->mark("fault_ends"));
  const auto callers = run->report->callers();
  ASSERT_FALSE(callers.empty());
  EXPECT_EQ(callers.front(), run->mark("call_returns"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WineSingleFaultTest,
    ::testing::Values(WineFault{"fault_null_write", 216}, WineFault{"fault_integer_divide", 200},
                      WineFault{"fault_illegal_instruction", 216},
                      WineFault{"fault_privileged", 218}, WineFault{"fault_clear_interrupts", 218},
                      // 32-bit code only; Wine reports it past the INTO.
                      WineFault{"fault_into", 215}, WineFault{"fault_deferred_overflow", 205},
                      WineFault{"fault_breakpoint", 255},
                      // An SSE exception of 32-bit code comes as "multiple
                      // traps", a code of error severity with no row: 217.
                      WineFault{"fault_double_divide", 217},
                      // After a dismissed access violation on a prefetch.
                      WineFault{"fault_prefetch", 216}),
    [](const auto& info) { return std::string(info.param.program); });

TEST(WineDeferredOverflowTest, IsReportedAtTheNextX87InstructionAfterWhatCameBetween) {
  const auto run = run_under_wine("fault_deferred_overflow");
  expect_report(*run, 205);
  if (!run->report) return;
  EXPECT_FALSE(run->report->address >= run->mark("store_begins") &&
               run->report->address < run->mark("store_ends"))
      << "reported at the store";
  const std::vector<std::string> rows = run->session->rows();
  std::size_t between = rows.size();
  for (std::size_t y = 0; y < rows.size(); ++y)
    if (rows[y] == "after the store, the double unchanged") between = y;
  EXPECT_LT(between, run->report->row);
  EXPECT_EQ(run->report->text_before, "");
  EXPECT_FALSE(run->session->screen().contains("after the load"));
}

TEST(WinePrefetchTest, AnAccessViolationOnAPrefetchIsDismissed) {
  const auto run = run_under_wine("fault_prefetch");
  expect_report(*run, 216);
  if (!run->report) return;
  EXPECT_TRUE(run->shows_row("the prefetch was dismissed"))
      << ::testing::PrintToString(run->session->rows());
}

TEST(WineUnderflowTest, ResultsBelowTheNormalRangePassQuietly) {
  const auto run = run_under_wine("fault_underflow");
  EXPECT_EQ(run->session->exit_code(), 0);
  EXPECT_FALSE(run->report.has_value());
  // 1e-310, 0, 1e-310 again, DBL_MIN / 3, as bit patterns.
  EXPECT_TRUE(run->shows_row("subnormal 000012688B70E62B"))
      << ::testing::PrintToString(run->session->rows());
  EXPECT_TRUE(run->shows_row("zero      0000000000000000"));
  EXPECT_TRUE(run->shows_row("reloaded  000012688B70E62B"));
  EXPECT_TRUE(run->shows_row("quotient  0005555555555555"));
}

TEST(WineStackOverflowTest, UnboundedRecursionStopsInTheStackCheck) {
  const auto run = run_under_wine("fault_recursion");
  expect_report(*run, 202);
  if (!run->report) return;
  EXPECT_GT(run->report->address, run->mark("stack_check"));
  EXPECT_LT(run->report->address, run->mark("stack_check") + 0x100);
  const auto callers = run->report->callers();
  ASSERT_GE(callers.size(), 2u);
  EXPECT_EQ(callers[0], run->mark("check_returns"));
  EXPECT_EQ(callers[1], run->mark("recursion_returns"));
  EXPECT_EQ(callers.size(), 9u);
}

// The thread's stack runs out: the stop runs on a stack of its own and
// reports the faulting instruction in the procedure.
TEST(WineStackOverflowTest, RunningOutOfStackStopsAtTheFaultingInstruction) {
  const auto run = run_under_wine("fault_stack_exhaustion");
  expect_report(*run, 202);
  if (!run->report) return;
  EXPECT_GE(run->report->address, run->mark("deep_begins"));
  EXPECT_LT(run->report->address, run->mark("deep_ends"));
  const auto callers = run->report->callers();
  ASSERT_EQ(callers.size(), 9u);
  for (const std::uintptr_t caller : callers) EXPECT_EQ(caller, run->mark("deep_returns"));
}

// The seventeenth waiting fault is the system's: Wine's own handling names
// the fault on the terminal (its debugger, with the crash dialog off in the
// tests' prefix) and ends the process, with no report of the program's. The
// exit code is Wine's: the code's low byte (5) mostly, 0 at times when the
// debugger ends the process first.
TEST(WineWaitingLimitTest, AFaultBeyondSixteenWaitingIsLeftToTheSystem) {
  const auto run = run_under_wine("fault_waiting_limit");
  EXPECT_EQ(run->session->exit_signal(), 0);
  EXPECT_NE(run->session->output().find("Unhandled page fault on write access to 00000000"),
            std::string::npos)
      << run->session->output();
  EXPECT_FALSE(run->report.has_value()) << ::testing::PrintToString(run->session->rows());
}

}  // namespace
