// 0 / 0 in the extended format, an invalid operation: reported at the next
// operation of the real arithmetic (the x87 at its next floating-point
// instruction, the software unit at its next operation), which follows in
// the same statement: run-time error 207.
#include "platform/extended_real.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

double g_zero = 0.0;
double g_stored = 1.0;

void divide_zero_by_zero() {
  runtime::STACKCHECK(64);
  const platform::ExtendedReal zero = platform::real_load_double(&g_zero);
  FAULT_PROGRAM_MARK(fault_begins);
  platform::real_store_double(&g_stored, platform::real_divide(zero, zero));
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(divide_zero_by_zero);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
