// A value of the extended format too large for a double, stored into one: the
// store does not fault and stores nothing; a line is written; the next
// floating-point operation, the load of that double, stops the run with run-time error 205
// at the load.
#include "console/text_output.h"
#include "platform/extended_real.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

extern "C" const char store_begins[], store_ends[];

namespace {

double g_stored = 1.0;
double g_big = 1e308;
platform::ExtendedReal g_loaded;

void store_then_load() {
  runtime::STACKCHECK(64);
  // 1e310: fine in the extended format.
  const platform::ExtendedReal huge =
      platform::real_multiply(platform::real_load_double(&g_big), platform::real_from_integer(100));
  FAULT_PROGRAM_MARK(store_begins);
  platform::real_store_double(&g_stored, huge);
  FAULT_PROGRAM_MARK(store_ends);
  // Compares and integer work between the two: no floating-point operation
  // of the real arithmetic.
  if (g_stored == 1.0)
    console::WRITETEXT(console::OUTPUT, "after the store, the double unchanged");
  else
    console::WRITETEXT(console::OUTPUT, "after the store, the double changed");
  runtime::IOCHECK();
  console::WRITELNEND(console::OUTPUT);
  runtime::IOCHECK();
  FAULT_PROGRAM_MARK(fault_begins);
  g_loaded = platform::real_load_double(&g_stored);
  FAULT_PROGRAM_MARK(fault_ends);
  console::WRITETEXT(console::OUTPUT, "after the load");
  runtime::IOCHECK();
  console::WRITELNEND(console::OUTPUT);
  runtime::IOCHECK();
}

void block() {
  fault_program::tell_mark("store_begins", store_begins);
  fault_program::tell_mark("store_ends", store_ends);
  fault_program::run_faulting_procedure(store_then_load);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
