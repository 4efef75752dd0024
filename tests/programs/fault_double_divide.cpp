// A division of doubles by zero, done by SSE, which faults at the dividing
// instruction itself in the run's floating-point mode: run-time error 200.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

volatile double g_dividend = 1.0;
volatile double g_divisor = 0.0;
volatile double g_quotient = 0.0;

void divide_by_zero() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  g_quotient = g_dividend / g_divisor;
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(divide_by_zero);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
