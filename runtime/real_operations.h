// The run-time's stores, loads and sums of reals whose place in the code
// matters (a deferred floating-point overflow is reported at the next
// floating-point instruction): the processor's own instructions, from the
// platform layer, always inlined where the checked code uses them. The
// exercise sees the platform only through the run-time, which hands them on
// under its own name.
#pragma once

#include "platform/x87.h"

namespace runtime {

using platform::x87_add_into_double;
using platform::x87_clear_double;
using platform::x87_load_double;
using platform::x87_store_double;
using platform::x87_sum_into_double;

}  // namespace runtime
