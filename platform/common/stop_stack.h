// The stack the stop runs on after a stack overflow: the thread's own has no
// room left for finalising the modules and writing the report.
#pragma once

#include "platform/common/stack_region.h"

namespace platform {

// Made ready once, when the fault filter is installed, and kept to the end.
void set_up_stop_stack();
const StackRegion& stop_stack();

}  // namespace platform
