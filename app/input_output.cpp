// Asks for the order of the matrix. Reading numbers is not there yet: the
// line typed at the prompt is taken and dropped.
#include "app/globals.h"
#include "console/crt.h"
#include "console/text_output.h"
#include "runtime/checks.h"

namespace app {

void INPUTOUTPUT() {
  runtime::STACKCHECK(64);
  console::CLRSCR();
  console::WRITETEXT(console::OUTPUT, "Vvedite koli4estvo strok i stolbcov - ");
  runtime::IOCHECK();
  console::WRITEEND(console::OUTPUT);
  runtime::IOCHECK();
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  runtime::IOCHECK();
}

}  // namespace app
