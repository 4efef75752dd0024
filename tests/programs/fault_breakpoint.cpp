// INT3 (BRK on AArch64), the breakpoint trap: run-time error 255 (a breakpoint is no error),
// reported at the trapping instruction, not at the one after it.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"
#include "tests/programs/processor_instructions.h"

namespace {

void breakpoint() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  fault_program::breakpoint_instruction();
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(breakpoint);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
