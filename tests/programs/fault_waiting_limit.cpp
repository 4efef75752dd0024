// A fault while 16 faults are already waiting is left to the operating
// system: the process ends by the signal's default action, after the exit
// hooks (the tty's restore among them) have run.
#include "runtime/entry.h"
#include "runtime/faults.h"
#include "tests/programs/fault_program.h"

namespace {

int* volatile g_target = nullptr;

void write_through_nil() {
  runtime::EXCEPTLEVEL = runtime::MAXEXCEPTIONLEVEL;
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
