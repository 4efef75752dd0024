// Nine values loaded onto the eight registers of the x87 stack: a stack
// fault, an invalid operation of the x87 in the run's mode, reported at the
// next x87 instruction that waits: run-time error 207. Only where the run
// keeps the x87 in that mode (the x87 back end); the other processors have no
// x87 (tests/support/fault_cases.cpp).
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

void overflow_the_x87_stack() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fld1\n\t"
      "fwait\n\t"
      "fninit" ::
          : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory");
#endif
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(overflow_the_x87_stack);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
