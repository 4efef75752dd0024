// The one integer division whose quotient does not fit, INT_MIN / -1: on x86
// the processor raises the same fault as for a division by zero, yet it is an
// integer overflow, run-time error 215, at the dividing instruction; on
// AArch64 the checked division's own test stops the run with 215 in the same
// statement.
#include <climits>

#include "runtime/checked_division.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

volatile int g_dividend = INT_MIN;
volatile int g_divisor = -1;
volatile int g_quotient = 0;

void divide_int_min_by_minus_one() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  g_quotient = runtime::DIVIDE_CHECKED(g_dividend, g_divisor);
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(divide_int_min_by_minus_one);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
