// The same failure as backtrace_report's "io", in an executable built without
// the stabs tables: every back-trace line of its report is plain.
#include "console/io_result.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace {

// Upper case as in backtrace_report, whose failure this is.
void FAILINGCHECK() {
  runtime::STACKCHECK(64);
  console::INOUTRES = 106;
  runtime::IOCHECK();
}

void main_block() {
  runtime::INITIALIZEUNITS();
  FAILINGCHECK();
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(main_block);
}
