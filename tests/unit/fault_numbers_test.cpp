// A signal as it arrives, through the exception code the platform makes of it,
// to the run-time error number of the fault table.
#include "runtime/fault_numbers.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/faults.h"
#include "platform/linux/faults/fault_codes.h"

namespace {

// What the signal handler finds out about the instruction and the address.
struct Facts {
  platform::FaultFacts platform;
  bool prefetch;
};

struct Row {
  const char* name;
  int signal;
  int code;
  Facts facts;
  bool dismissed;
  int number;
  bool reset_fpu;
};

constexpr Facts kNothing{};
constexpr Facts kStackOverflow{{true, false, false}, false};
constexpr Facts kPrefetch{{}, true};
constexpr Facts kPrivileged{{false, true, false}, false};
constexpr Facts kDivisorNotZero{{false, false, true}, false};
constexpr Facts kBreakpoint{{false, false, false, true}, false};

const Row kRows[] = {
    {"access to an unmapped page", SIGSEGV, SEGV_MAPERR, kNothing, false, 216, true},
    {"write to a read-only page", SIGSEGV, SEGV_ACCERR, kNothing, false, 216, true},
    {"general protection", SIGSEGV, SI_KERNEL, kNothing, false, 216, true},
    {"prefetch of an unmapped page", SIGSEGV, SEGV_MAPERR, kPrefetch, true, 0, false},
    {"prefetch with a protection fault", SIGSEGV, SEGV_ACCERR, kPrefetch, true, 0, false},
    {"stack overflow", SIGSEGV, SEGV_MAPERR, kStackOverflow, false, 202, false},
    {"privileged instruction", SIGSEGV, SI_KERNEL, kPrivileged, false, 218, false},
    // Only the kernel's general protection fault says that the instruction
    // itself was refused.
    {"privileged opcode at a missing page", SIGSEGV, SEGV_MAPERR, kPrivileged, false, 216, true},
    {"bound range exceeded", SIGSEGV, SEGV_BNDERR, kNothing, false, 201, false},
    {"bus error", SIGBUS, BUS_ADRERR, kNothing, false, 216, true},
    // A misaligned access is no error of the fault table's severity.
    {"misaligned access", SIGBUS, BUS_ADRALN, kNothing, false, 255, true},
    {"illegal opcode", SIGILL, ILL_ILLOPN, kNothing, false, 216, true},
    {"illegal operand", SIGILL, ILL_ILLOPC, kNothing, false, 216, true},
    {"privileged opcode", SIGILL, ILL_PRVOPC, kNothing, false, 218, false},
    {"privileged register", SIGILL, ILL_PRVREG, kNothing, false, 218, false},
    // AArch64 refuses a system register move of the kernel's as undefined.
    {"system register move (AArch64)", SIGILL, ILL_ILLOPC, kPrivileged, false, 218, false},
    {"system register move under qemu-user", SIGILL, ILL_ILLOPN, kPrivileged, false, 218, false},
    {"SIGILL sent by a process", SIGILL, SI_USER, kPrivileged, false, 216, true},
    {"integer division by zero", SIGFPE, FPE_INTDIV, kNothing, false, 200, true},
    {"integer overflow", SIGFPE, FPE_INTOVF, kNothing, false, 215, false},
    {"quotient too large (INT_MIN / -1)", SIGFPE, FPE_INTDIV, kDivisorNotZero, false, 215, false},
    {"floating-point division by zero", SIGFPE, FPE_FLTDIV, kNothing, false, 200, true},
    {"floating-point overflow", SIGFPE, FPE_FLTOVF, kNothing, false, 205, true},
    {"floating-point underflow or denormal operand", SIGFPE, FPE_FLTUND, kNothing, false, 206,
     true},
    {"invalid operation or x87 stack fault", SIGFPE, FPE_FLTINV, kNothing, false, 207, true},
    {"inexact result", SIGFPE, FPE_FLTRES, kNothing, false, 207, true},
    {"subscript out of range", SIGFPE, FPE_FLTSUB, kNothing, false, 201, false},
    {"SIGFPE sent by a process", SIGFPE, SI_USER, kNothing, false, 255, true},
    {"interrupt key", SIGINT, SI_KERNEL, kNothing, false, 217, true},
    {"interrupt sent by a process", SIGINT, SI_USER, kNothing, false, 217, true},
    {"breakpoint", SIGTRAP, SI_KERNEL, kNothing, false, 255, true},
    {"breakpoint instruction (AArch64)", SIGTRAP, TRAP_BRKPT, kBreakpoint, false, 255, true},
    {"bad system call", SIGSYS, 1, kNothing, false, 255, true},
    // The facts of an access fault mean nothing for another signal.
    {"division with the facts of a stack overflow", SIGFPE, FPE_INTDIV, kStackOverflow, false, 200,
     true},
};

// Codes the table has no row for take their number from their severity.
TEST(FaultNumbersTest, ACodeWithoutARowIsAnUnhandledExceptionOnlyWhenOfErrorSeverity) {
  EXPECT_EQ(runtime::map_fault(0xC0000006, false).number, 217);  // in-page error
  EXPECT_EQ(runtime::map_fault(0xE06D7363, false).number, 217);  // a C++ exception
  EXPECT_EQ(runtime::map_fault(0x80000001, false).number, 255);  // guard page
  EXPECT_EQ(runtime::map_fault(0x40010005, false).number, 255);  // an informational code
  EXPECT_FALSE(runtime::map_fault(0xC0000006, true).dismissed) << "only an access violation";
}

TEST(FaultNumbersTest, EachSignalAndCodeHasItsNumberAndReset) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const runtime::FaultRow got = runtime::map_fault(
        platform::fault_code(row.signal, row.code, row.facts.platform), row.facts.prefetch);
    EXPECT_EQ(got.dismissed, row.dismissed);
    if (row.dismissed) continue;
    EXPECT_EQ(got.number, row.number);
    EXPECT_EQ(got.reset_fpu, row.reset_fpu);
  }
}

// Both breakpoints give 255 with the rest of the warnings; the code still
// says which trap it was: AArch64's BRK reports TRAP_BRKPT, as a hardware
// breakpoint of x86-64 does, and only the instruction tells the two apart.
TEST(FaultNumbersTest, ABreakpointInstructionIsABreakpointAndAnyOtherBreakpointTrapASingleStep) {
  EXPECT_EQ(platform::fault_code(SIGTRAP, TRAP_BRKPT, kBreakpoint.platform), platform::kBreakpoint);
  EXPECT_EQ(platform::fault_code(SIGTRAP, TRAP_BRKPT, kNothing.platform), platform::kSingleStep);
  EXPECT_EQ(platform::fault_code(SIGILL, ILL_ILLOPC, kPrivileged.platform),
            platform::kPrivilegedInstruction);
  EXPECT_EQ(platform::fault_code(SIGILL, ILL_ILLOPC, kNothing.platform),
            platform::kIllegalInstruction);
}

}  // namespace
