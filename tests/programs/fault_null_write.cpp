// A write through a nil pointer: run-time error 216 at the writing
// instruction, with the caller of the faulting procedure as the first caller.
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

int* volatile g_target = nullptr;

void write_through_nil() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  *g_target = 1;
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(write_through_nil);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
