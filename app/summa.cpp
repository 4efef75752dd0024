#include "app/globals.h"
#include "runtime/checks.h"

namespace app {

void SUMMA() {
  runtime::STACKCHECK(64);
}

}  // namespace app
