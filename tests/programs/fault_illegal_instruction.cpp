// UD2 (UDF on AArch64), an instruction defined to be invalid: run-time error
// 216 at it.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"
#include "tests/programs/processor_instructions.h"

namespace {

void invalid_opcode() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  fault_program::undefined_instruction();
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(invalid_opcode);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
