// The checked signed division: a zero divisor stops the run with 200, a
// quotient that does not fit (INT_MIN / -1) with 215, on every processor. The
// run-time's own divisions are all by constants; the checked code and the
// test programs divide by variables through this. Where the processor's
// division faults for both, the fault makes the stop, at the dividing
// instruction; elsewhere the inline tests call their check routine, and the
// report's address is the return point of that call.
#pragma once

#include <cstdint>

#include "platform/integer_division.h"
#include "runtime/checks.h"

namespace runtime {

[[gnu::always_inline]] inline std::int32_t DIVIDE_CHECKED(std::int32_t dividend,
                                                          std::int32_t divisor) {
  if constexpr (!platform::kIntegerDivisionFaults) {
    if (divisor == 0) DIVISIONERROR();
    if (divisor == -1 && dividend == INT32_MIN) OVERFLOWERROR();
  }
  return platform::divide(dividend, divisor);
}

}  // namespace runtime
