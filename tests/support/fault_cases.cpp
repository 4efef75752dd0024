#include "tests/support/fault_cases.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

// A division of doubles in C++ code is an SSE instruction: it traps where the
// run has unmasked SSE's exceptions, which the x87 back end does beside the
// x87's own. The software arithmetic leaves the processor's mode alone.
FaultOnPlatform double_divide_on_linux() {
#if defined(SECTORSUM_REAL_SOFTWARE)
  return not_on_this_platform(
      "the software real arithmetic leaves the processor's SSE mode as the system set it, with "
      "every exception masked; the program's own reals never use SSE");
#else
  return runs("fault_double_divide", 200);
#endif
}

// The x87 stack faults only in the mode the x87 back end sets.
FaultOnPlatform x87_stack_on_linux() {
#if defined(SECTORSUM_REAL_SOFTWARE)
  return not_on_this_platform(
      "the software real arithmetic leaves the x87 unit as the system set it, with every "
      "exception masked; the program's own reals never use the x87");
#else
  return runs("fault_x87_stack", 207);
#endif
}

}  // namespace

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      {"null write", kAtTheFaultingStatement, runs("fault_null_write", 216),
       runs("fault_null_write", 216), runs("fault_null_write", 216)},
      // AArch64's division does not fault: the checked division tests the
      // divisor.
      {"integer divide", kAtTheFaultingStatement, runs("fault_integer_divide", 200),
       runs("fault_integer_divide", 200), runs("fault_integer_divide", 200)},
      // An SSE exception of 32-bit code comes as "multiple traps", a code of
      // error severity with no row: 217.
      {"double divide", kAtTheFaultingStatement, double_divide_on_linux(),
       not_on_this_platform("AArch64 processors do not trap floating-point exceptions "
                            "(feenableexcept fails); the program's reals go through the software "
                            "extended real, whose flags make its stops"),
       runs("fault_double_divide", 217)},
      // 0 / 0, reported at the next operation of the real arithmetic, in the
      // same statement.
      {"invalid operation", kAtTheFaultingStatement, runs("fault_invalid_operation", 207),
       runs("fault_invalid_operation", 207), runs("fault_invalid_operation", 207)},
      // Nine loads onto the x87's eight registers.
      {"x87 stack fault", kAtTheFaultingStatement, x87_stack_on_linux(),
       not_on_this_platform("AArch64 has no x87: its reals are the software extended real, which "
                            "keeps no register stack"),
       runs("fault_x87_stack", 207)},
      {"illegal instruction", kAtTheFaultingStatement, runs("fault_illegal_instruction", 216),
       runs("fault_illegal_instruction", 216), runs("fault_illegal_instruction", 216)},
      // On AArch64 a read of a system register of the kernel's.
      {"privileged", kAtTheFaultingStatement, runs("fault_privileged", 218),
       runs("fault_privileged", 218), runs("fault_privileged", 218)},
      {"clear interrupts", kAtTheFaultingStatement,
       not_on_this_platform("written for Windows, which names CLI beside HLT as privileged; on "
                            "Linux both are the same general protection fault, HLT's case"),
       not_on_this_platform("CLI is an x86 instruction; AArch64's masking of interrupts (MSR "
                            "DAIFSet) is a system register move, the privileged case"),
       runs("fault_clear_interrupts", 218)},
      // The deferred overflow: reported at the next floating-point operation,
      // after what ran between the store and it.
      {"deferred overflow", kAtTheFaultingStatement | kAfterWhatCameBetween,
       runs("fault_deferred_overflow", 205), runs("fault_deferred_overflow", 205),
       runs("fault_deferred_overflow", 205)},
      // INT_MIN / -1: Wine raises the divide-by-zero code for it.
      {"integer overflow", kAtTheFaultingStatement, runs("fault_integer_overflow", 215),
       runs("fault_integer_overflow", 215),
       not_on_this_platform("Wine raises the integer overflow code only for INTO (see \"into\")")},
      // INTO traps: the processor and Wine leave the instruction pointer past
      // it, and the report still names the INTO.
      {"into", kAtTheFaultingStatement | kAtTheTrappingInstruction,
       not_on_this_platform("INTO exists only in 32-bit code"),
       not_on_this_platform("INTO exists only in 32-bit x86 code"), runs("fault_into", 215)},
      // BRK on AArch64: TRAP_BRKPT at the instruction itself.
      {"breakpoint", kAtTheFaultingStatement, runs("fault_breakpoint", 255),
       runs("fault_breakpoint", 255), runs("fault_breakpoint", 255)},
      // On AArch64 an exclusive load, which always checks its alignment.
      {"alignment check", kAtTheFaultingStatement, runs("fault_alignment_check", 255),
       runs("fault_alignment_check", 255),
       not_on_this_platform("its program sets the flag with x86-64 code (PUSHFQ); the "
                            "Windows build is 32-bit")},
      {"bus error", kAtTheFaultingStatement, runs("fault_bus_error", 216),
       runs("fault_bus_error", 216),
       not_on_this_platform("a file mapping read past the file's end; its program maps one with "
                            "memfd_create and mmap")},
      // An access violation on a prefetch is dismissed; the one after it is
      // not.
      {"prefetch", kAtTheFaultingStatement | kPrefetchDismissed,
       not_on_this_platform("a processor never faults on a prefetch; the Windows program raises "
                            "the access violation itself with RtlRaiseException"),
       not_on_this_platform("an AArch64 prefetch (PRFM) is a hint and never faults"),
       runs("fault_prefetch", 216)},
      {"underflow", kUnderflowRows, runs("fault_underflow", kEndsQuietly),
       runs("fault_underflow", kEndsQuietly), runs("fault_underflow", kEndsQuietly)},
      // The stack check stops an unbounded recursion: the address is a point
      // inside the check, and the first caller is the procedure being
      // entered.
      {"stack check", kInTheStackCheck, runs("fault_recursion", 202), runs("fault_recursion", 202),
       runs("fault_recursion", 202)},
      // Without a stack check the stack itself runs out; the stop then runs
      // on a stack of its own and reports the faulting instruction in the
      // procedure. The Windows program's frame is smaller (see its source).
      {"stack exhausted", kInTheRecursion, runs("fault_stack_overflow", 202),
       runs("fault_stack_overflow", 202), runs("fault_stack_exhaustion", 202)},
      // Nothing was typed: the report begins behind the prompt, where the
      // cursor stood.
      {"interrupt at a prompt", kBehindThePrompt, runs("fault_interrupt", 217),
       runs("fault_interrupt", 217),
       not_on_this_platform("Ctrl+C is the Windows console's, which ends the process with no "
                            "exception (docs/windows.md)"),
       "Name? "},
      // The seventeenth waiting fault is the system's.
      {"beyond sixteen waiting", 0, runs("fault_waiting_limit", kLeftToTheSystem),
       runs("fault_waiting_limit", kLeftToTheSystem),
       runs("fault_waiting_limit", kLeftToTheSystem)},
  };
  return cases;
}

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

const FaultOnPlatform& column(const FaultCase& c, Platform platform) {
  switch (platform) {
    case Platform::kLinux:
      return c.on_linux;
    case Platform::kLinuxAarch64:
      return c.on_linux_aarch64;
    case Platform::kWindows:
      break;
  }
  return c.on_windows;
}

std::vector<FaultCase> fault_cases_on(Platform platform) {
  std::vector<FaultCase> here;
  for (const FaultCase& c : fault_cases())
    if (column(c, platform).here()) here.push_back(c);
  return here;
}

void expect_ending(const PtySession& s, const FaultRun& run, int ending) {
  if (ending == kEndsQuietly) {
    EXPECT_EQ(s.exit_signal(), 0);
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_FALSE(run.report.has_value()) << ::testing::PrintToString(s.rows());
  } else {
    expect_stopped_with(s, run, ending);
  }
}

void expect_fault_checks(const FaultCase& c, const PtySession& s, const FaultRun& run) {
  if (c.checks & kAtTheFaultingStatement) expect_stop_in_the_faulting_statement(run);
  if (c.checks & kAfterWhatCameBetween) expect_stop_after_what_came_between(s, run);
  if (c.checks & kInTheStackCheck) expect_stop_in_the_stack_check(run);
  if (c.checks & kInTheRecursion) expect_stop_in_the_recursion(run);
  if (c.checks & kAtTheTrappingInstruction) {
    ASSERT_TRUE(run.report.has_value());
    EXPECT_EQ(run.report->address, run.mark("into_traps"));
  }
  if (c.checks & kPrefetchDismissed) {
    EXPECT_TRUE(shows_row(s, "the prefetch was dismissed")) << ::testing::PrintToString(s.rows());
  }
  if (c.checks & kUnderflowRows) expect_underflow_rows(s);
  if (c.checks & kBehindThePrompt) {
    ASSERT_TRUE(run.report.has_value());
    EXPECT_EQ(run.report->text_before, c.prompt);
    EXPECT_FALSE(run.report->callers().empty());
  }
}

}  // namespace testing_support
