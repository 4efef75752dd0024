// The one integer division whose quotient does not fit, INT_MIN / -1: the
// processor raises the same fault as for a division by zero, yet it is an
// integer overflow, run-time error 215, at the dividing instruction.
#include <climits>

#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

volatile int g_dividend = INT_MIN;
volatile int g_divisor = -1;
volatile int g_quotient = 0;

void divide_int_min_by_minus_one() {
  runtime::STACKCHECK(32);
  int quotient = g_dividend;
  // Written out: in C++ the division is undefined, and the sanitized build
  // would stop it before the processor could. The divisor is read from memory.
  FAULT_PROGRAM_MARK(fault_begins);
  asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "m"(g_divisor) : "rdx", "cc");
  FAULT_PROGRAM_MARK(fault_ends);
  g_quotient = quotient;
}

void block() {
  fault_program::run_faulting_procedure(divide_int_min_by_minus_one);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
