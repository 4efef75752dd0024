// The main block: start-up, the two stages, the normal stop.
#include "app/globals.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace app {
namespace {

void main_block() {
  runtime::INITIALIZEUNITS();
  INPUTOUTPUT();
  SUMMA();
  runtime::DO_EXIT();
}

}  // namespace
}  // namespace app

int main() {
  runtime::EXE_ENTRY(app::main_block);
}
