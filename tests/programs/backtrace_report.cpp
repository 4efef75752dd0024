// A program that stops with a run-time error a few calls deep, for the tests
// of the report's back-trace lines. The first argument picks the failure:
//   io    a procedure's I/O check finds the result 106 pending
//   run   a run-time routine called by a procedure stops with 205
//   deep  the I/O check fails twelve calls deep
// The tests find the lines they expect by the markers in the comments.
#include <cstring>

#include "console/io_result.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace {

const char* g_scenario = "";
volatile int g_reads = 0;

// The procedures are upper case as the exercise's are: the report's back-trace
// lines name them, and the tests look for those names.
void FAILINGCHECK() {
  runtime::STACKCHECK(64);
  console::INOUTRES = 106;
  runtime::IOCHECK();  // @io-check
}

// Stands for a read of the run-time that stops itself. The stop is
// conditional, so that code follows the call and its return point stays
// inside this routine.
__attribute__((noinline)) void READNUMBER() {
  if (g_reads == 0) runtime::RUNERROR(205);  // @run-error
  g_reads = g_reads + 1;
}

void ENTRYSTAGE() {
  runtime::STACKCHECK(64);
  READNUMBER();  // @call-read
}

void DEEP(int levels) {
  runtime::STACKCHECK(64);
  if (levels > 0) {
    DEEP(levels - 1);  // @recurse
  } else {
    console::INOUTRES = 106;
    runtime::IOCHECK();  // @deep-check
  }
}

void main_block() {
  runtime::INITIALIZEUNITS();
  if (std::strcmp(g_scenario, "io") == 0) {
    FAILINGCHECK();  // @call-io
  } else if (std::strcmp(g_scenario, "run") == 0) {
    ENTRYSTAGE();  // @call-stage
  } else if (std::strcmp(g_scenario, "deep") == 0) {
    DEEP(11);  // @call-deep
  }
  runtime::DO_EXIT();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_scenario = argv[1];
  runtime::EXE_ENTRY(main_block);
}
