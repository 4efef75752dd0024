// The fault programs built for Windows (tests/windows/CMakeLists.txt) run
// under Wine on a pseudo-terminal, in the tests' own Wine prefix, and are
// checked as on Linux, from the same table (tests/support/fault_cases.h). A
// Windows program has no descriptor of the test's but the terminal, so it
// appends its marks to the file that SECTORSUM_MARKS_FILE names. Where Wine or
// 32-bit Windows code gives another number than Linux, docs/windows.md says
// why. Wine's console, not the program, keeps the tty mode.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/fault_cases.h"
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

// Runs the Windows column of the fault table (tests/support/fault_cases.h).
class WineFaultTable : public ::testing::TestWithParam<testing_support::FaultCase> {};

TEST_P(WineFaultTable, EndsAsTheTableSays) {
  const testing_support::FaultCase& c = GetParam();
  const testing_support::FaultOnPlatform& here = c.on_windows;
  const WineRun w = run_under_wine(here.program);
  if (here.ending == testing_support::kLeftToTheSystem) {
    // Wine's own handling names the fault on the terminal (its debugger,
    // with the crash dialog off in the tests' prefix) and ends the process,
    // with no report of the program's. The exit code is Wine's: the code's
    // low byte (5) mostly, 0 at times when the debugger ends the process
    // first.
    EXPECT_EQ(w.session->exit_signal(), 0);
    EXPECT_NE(w.session->output().find("Unhandled page fault on write access to 00000000"),
              std::string::npos)
        << w.session->output();
    EXPECT_FALSE(w.run.report.has_value()) << ::testing::PrintToString(w.session->rows());
  } else {
    ASSERT_NO_FATAL_FAILURE(testing_support::expect_ending(*w.session, w.run, here.ending));
  }
  testing_support::expect_fault_checks(c, *w.session, w.run);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WineFaultTable,
    ::testing::ValuesIn(testing_support::fault_cases_on(testing_support::Platform::kWindows)),
    testing_support::case_name<testing_support::FaultCase>);

}  // namespace
