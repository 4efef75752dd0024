// The second stage: the sums of the upper and the lower sector between the
// two diagonals, the result, and the wait for Enter. Every addition is made
// in extended precision and rounded to a double as it is stored, element by
// element in the order of rows and columns. Written out in one procedure, as
// INPUTOUTPUT is, so that a report names SUMMA itself.
#include "app/globals.h"
#include "console/number_reading.h"
#include "console/real_text.h"
#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/real_operations.h"

namespace app {

using console::OUTPUT;
using runtime::add_overflows;
using runtime::IOCHECK;
using runtime::out_of_range;

void SUMMA() {
  runtime::STACKCHECK(64);
  std::int32_t row_plus_column;
  std::int32_t order_plus_one;

  runtime::real_clear_double(&S1);
  const std::int16_t upper_rows = N;
  for (I = 1; I <= upper_rows; ++I) {
    const std::int16_t upper_columns = N;
    for (J = 1; J <= upper_columns; ++J) {
      if (add_overflows(I, J, row_plus_column)) runtime::OVERFLOWERROR();
      if (add_overflows(N, 1, order_plus_one)) runtime::OVERFLOWERROR();
      if (row_plus_column < order_plus_one && I < J) {
        if (out_of_range(I, kLowIndex, kHighIndex)) runtime::RANGEERROR();
        if (out_of_range(J, kLowIndex, kHighIndex)) runtime::RANGEERROR();
        runtime::real_add_into_double(&S1, &A[I - 1][J - 1]);
      }
    }
  }

  runtime::real_clear_double(&S2);
  const std::int16_t lower_rows = N;
  for (I = 1; I <= lower_rows; ++I) {
    const std::int16_t lower_columns = N;
    for (J = 1; J <= lower_columns; ++J) {
      if (add_overflows(I, J, row_plus_column)) runtime::OVERFLOWERROR();
      if (add_overflows(N, 1, order_plus_one)) runtime::OVERFLOWERROR();
      if (row_plus_column > order_plus_one && I > J) {
        if (out_of_range(I, kLowIndex, kHighIndex)) runtime::RANGEERROR();
        if (out_of_range(J, kLowIndex, kHighIndex)) runtime::RANGEERROR();
        runtime::real_add_into_double(&S2, &A[I - 1][J - 1]);
      }
    }
  }

  runtime::real_sum_into_double(&S, &S1, &S2);

  console::WRITETEXT(OUTPUT, "Summa elementov lezhashih vyshe i nizhe perese4enija");
  IOCHECK();
  console::WRITELNEND(OUTPUT);
  IOCHECK();
  console::WRITETEXT(OUTPUT, "glavnoj i pobo4noj diagonalej  =");
  IOCHECK();
  console::WRITEREAL(console::RT_S64REAL, 0, 5, OUTPUT, runtime::real_load_double(&S));
  IOCHECK();
  console::WRITELNEND(OUTPUT);
  IOCHECK();

  console::READLINEEND(console::INPUT);
  IOCHECK();
}

}  // namespace app
