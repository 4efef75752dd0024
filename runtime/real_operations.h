// The run-time's reals for the checked code: the extended type and the
// stores, loads and sums whose place in the code matters (a floating-point
// exception is reported at the next floating-point operation). They come from
// the platform layer's real arithmetic; the exercise sees the platform only
// through the run-time, which hands them on under its own name.
#pragma once

#include "platform/extended_real.h"

namespace runtime {

using platform::ExtendedReal;
using platform::real_add_into_double;
using platform::real_clear_double;
using platform::real_load_double;
using platform::real_store_double;
using platform::real_sum_into_double;

}  // namespace runtime
