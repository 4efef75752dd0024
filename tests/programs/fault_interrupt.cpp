// A prompt and a line read: the interrupt key typed there stops the run with
// run-time error 217.
#include "console/text_channel.h"
#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace {

void ask() {
  runtime::STACKCHECK(64);
  console::WRITETEXT(console::OUTPUT, "Name? ");
  runtime::IOCHECK();
  console::WRITEEND(console::OUTPUT);
  runtime::IOCHECK();
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  runtime::IOCHECK();
}

void block() {
  runtime::INITIALIZEUNITS();
  ask();
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
