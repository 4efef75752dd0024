// The fault cases, one table for every platform: per case the program that
// raises the fault on x86-64 Linux, on AArch64 Linux and its Windows build
// under Wine (or why the case is not on that platform), how the run ends
// there, and what the report must show beyond that. tests/e2e/faults_test.cpp
// runs the column of the Linux processor it is built for, tests/wine/
// faults_test.cpp the Windows one; docs/windows.md and docs/aarch64.md say why
// the numbers differ.
#pragma once

#include <ostream>
#include <vector>

#include "tests/support/fault_run.h"
#include "tests/support/pty_session.h"

namespace testing_support {

// How a run ends, beyond a run-time error's number.
inline constexpr int kEndsQuietly = 0;       // exit code 0, no report
inline constexpr int kLeftToTheSystem = -1;  // the system's own handling ends it
inline constexpr int kNotOnThisPlatform = -2;

struct FaultOnPlatform {
  const char* program = nullptr;    // tp_PROGRAM in the tests' programs
  int ending = kNotOnThisPlatform;  // a run-time error's number, or one of the above
  const char* why_not = nullptr;    // for a case not on this platform
  bool here() const { return ending != kNotOnThisPlatform; }
};

constexpr FaultOnPlatform runs(const char* program, int ending) {
  return {program, ending, nullptr};
}
constexpr FaultOnPlatform not_on_this_platform(const char* why) {
  return {nullptr, kNotOnThisPlatform, why};
}

// What the report shows, beyond its number (see fault_run.h); any number of
// them per case.
enum FaultCheck : unsigned {
  kAtTheFaultingStatement = 1u << 0,    // expect_stop_in_the_faulting_statement
  kAfterWhatCameBetween = 1u << 1,      // expect_stop_after_what_came_between
  kInTheStackCheck = 1u << 2,           // expect_stop_in_the_stack_check
  kInTheRecursion = 1u << 3,            // expect_stop_in_the_recursion
  kAtTheTrappingInstruction = 1u << 4,  // the address is mark into_traps
  kPrefetchDismissed = 1u << 5,         // the row the program writes after the prefetch
  kUnderflowRows = 1u << 6,             // expect_underflow_rows
  kBehindThePrompt = 1u << 7,           // the report begins behind `prompt`
};

struct FaultCase {
  const char* name;
  unsigned checks;
  FaultOnPlatform on_linux;
  FaultOnPlatform on_linux_aarch64;
  FaultOnPlatform on_windows;
  // When set, the run is started, this prompt awaited and Ctrl+C typed.
  const char* prompt = nullptr;
};

void PrintTo(const FaultCase& c, std::ostream* os);

// The cases, and those of them on one platform.
const std::vector<FaultCase>& fault_cases();
enum class Platform { kLinux, kLinuxAarch64, kWindows };
// The Linux column of the processor the tests are built for.
inline constexpr Platform kLinuxHere =
    SECTORSUM_TESTS_FOR_AARCH64 ? Platform::kLinuxAarch64 : Platform::kLinux;
std::vector<FaultCase> fault_cases_on(Platform platform);
const FaultOnPlatform& column(const FaultCase& c, Platform platform);

// How the run ended, against `ending` (not kLeftToTheSystem, which each
// platform's runner checks in its own way).
void expect_ending(const PtySession& s, const FaultRun& run, int ending);

// The case's checks on the finished run.
void expect_fault_checks(const FaultCase& c, const PtySession& s, const FaultRun& run);

}  // namespace testing_support
