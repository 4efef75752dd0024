// INTO after an addition that overflows: the integer overflow exception of
// 32-bit code, run-time error 215. The processor raises it as a trap, with the
// instruction pointer already past INTO; the report's address lies between
// the marks around the two instructions.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

volatile int g_sum = 0x7FFFFFFF;

void add_then_into() {
  runtime::STACKCHECK(32);
  int sum = g_sum;
  FAULT_PROGRAM_MARK(fault_begins);
  asm volatile("addl $1, %0\n\tinto" : "+r"(sum) : : "cc");
  FAULT_PROGRAM_MARK(fault_ends);
  g_sum = sum;
}

void block() {
  fault_program::run_faulting_procedure(add_then_into);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
