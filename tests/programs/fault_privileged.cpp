// HLT (on AArch64 a read of a system register of the kernel's), which only
// the kernel may run: run-time error 218 at that instruction.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"
#include "tests/programs/processor_instructions.h"

namespace {

void halt() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  fault_program::privileged_instruction();
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(halt);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
