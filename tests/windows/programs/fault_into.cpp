// INTO after an addition that overflows: the integer overflow exception of
// 32-bit code, run-time error 215, reported at the INTO (mark into_traps),
// although the processor raises it as a trap, with the instruction pointer
// already past it.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

extern "C" const char into_traps[];

namespace {

volatile int g_sum = 0x7FFFFFFF;

void add_then_into() {
  runtime::STACKCHECK(32);
  int sum = g_sum;
  FAULT_PROGRAM_MARK(fault_begins);
  asm volatile("addl $1, %0\n\t"
               ".globl " FAULT_PROGRAM_LABEL_TEXT(__USER_LABEL_PREFIX__, into_traps) "\n"
               FAULT_PROGRAM_LABEL_TEXT(__USER_LABEL_PREFIX__, into_traps) ":\n\t"
               "into"
               : "+r"(sum)
               :
               : "cc");
  FAULT_PROGRAM_MARK(fault_ends);
  g_sum = sum;
}

void block() {
  fault_program::tell_mark("into_traps", into_traps);
  fault_program::run_faulting_procedure(add_then_into);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
