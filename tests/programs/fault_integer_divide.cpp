// An integer division by zero: run-time error 200 in the dividing statement,
// with the caller of the faulting procedure as the first caller. On x86 the
// division faults; on AArch64, whose division does not, the checked division
// tests the divisor first.
#include "runtime/checked_division.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

volatile int g_dividend = 100;
volatile int g_divisor = 0;
volatile int g_quotient = 0;

void divide_by_zero() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  g_quotient = runtime::DIVIDE_CHECKED(g_dividend, g_divisor);
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(divide_by_zero);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
