// The first stage: the order of the matrix, its elements one at a time behind
// a prompt naming row and column, then the matrix on a cleared window.
//
// Everything is written out in this one procedure, without helpers, so that a
// run-time error report names INPUTOUTPUT itself as the failing procedure.
// Each loop takes its bound from N when it starts.
#include "app/globals.h"
#include "console/crt.h"
#include "console/number_reading.h"
#include "console/real_text.h"
#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/real_operations.h"

namespace app {

using console::INPUT;
using console::OUTPUT;
using runtime::IOCHECK;
using runtime::out_of_range;

void INPUTOUTPUT() {
  runtime::STACKCHECK(64);
  console::CLRSCR();
  console::WRITETEXT(OUTPUT, "Vvedite koli4estvo strok i stolbcov - ");
  IOCHECK();
  console::WRITEEND(OUTPUT);
  IOCHECK();

  std::int32_t order;
  console::READINTEGER(INPUT, order);
  IOCHECK();
  if (out_of_range(order, -32768, 32767)) runtime::RANGEERROR();
  N = static_cast<std::int16_t>(order);
  console::READLINEEND(INPUT);
  IOCHECK();

  const std::int16_t rows = N;
  for (I = 1; I <= rows; ++I) {
    const std::int16_t columns = N;
    for (J = 1; J <= columns; ++J) {
      console::WRITETEXT(OUTPUT, "A[");
      IOCHECK();
      console::WRITESINT(0, OUTPUT, I);
      IOCHECK();
      console::WRITETEXT(OUTPUT, ", ");
      IOCHECK();
      console::WRITESINT(0, OUTPUT, J);
      IOCHECK();
      console::WRITETEXT(OUTPUT, "] = ? ");
      IOCHECK();
      console::WRITEEND(OUTPUT);
      IOCHECK();

      runtime::ExtendedReal value;
      console::READREAL(INPUT, value);
      IOCHECK();
      if (out_of_range(I, kLowIndex, kHighIndex)) runtime::RANGEERROR();
      if (out_of_range(J, kLowIndex, kHighIndex)) runtime::RANGEERROR();
      // Rounded to a double here. A value beyond the double range is not
      // stored, and its overflow stops the run at the next floating-point
      // operation: the clearing at the start of the next read, or the load of
      // the first element for the display.
      runtime::real_store_double(&A[I - 1][J - 1], value);
      console::READLINEEND(INPUT);
      IOCHECK();
    }
  }
  console::WRITELNEND(OUTPUT);
  IOCHECK();

  console::CLRSCR();
  console::WRITELNEND(OUTPUT);
  IOCHECK();
  console::WRITELNEND(OUTPUT);
  IOCHECK();
  console::WRITETEXT(OUTPUT, "      MATRICA");
  IOCHECK();
  console::WRITELNEND(OUTPUT);
  IOCHECK();
  console::WRITELNEND(OUTPUT);
  IOCHECK();

  const std::int16_t shown_rows = N;
  for (I = 1; I <= shown_rows; ++I) {
    const std::int16_t shown_columns = N;
    for (J = 1; J <= shown_columns; ++J) {
      if (out_of_range(I, kLowIndex, kHighIndex)) runtime::RANGEERROR();
      if (out_of_range(J, kLowIndex, kHighIndex)) runtime::RANGEERROR();
      // The load stands alone, so that an overflow left pending by the last
      // element's store is reported at this line.
      const runtime::ExtendedReal shown = runtime::real_load_double(&A[I - 1][J - 1]);
      console::WRITEREAL(console::RT_S64REAL, 0, 5, OUTPUT, shown);
      IOCHECK();
      console::WRITEEND(OUTPUT);
      IOCHECK();
    }
    console::WRITELNEND(OUTPUT);
    IOCHECK();
  }
  console::WRITELNEND(OUTPUT);
  IOCHECK();
}

}  // namespace app
