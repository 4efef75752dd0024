// CLI, which only the kernel may run: run-time error 218 at that instruction
// (the other privileged instruction Windows reports as such, beside HLT).
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

void clear_interrupts() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  asm volatile("cli");
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(clear_interrupts);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
