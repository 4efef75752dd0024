// A misaligned load that the processor checks (on x86-64 with the alignment
// check flag set, on AArch64 an exclusive load): the processor faults, and the
// fault is no error of the fault table's severity, so the run stops with
// run-time error 255 at the load. The handler and the stop run with the flag
// clear (the stop's own code makes misaligned accesses).
#include <cstdint>

#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"
#include "tests/programs/processor_instructions.h"

namespace {

alignas(8) volatile std::uint8_t g_bytes[16] = {};
volatile std::uint32_t g_value = 0;

void misaligned_load() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  g_value = fault_program::alignment_checked_load(g_bytes + 1);
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  fault_program::run_faulting_procedure(misaligned_load);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
