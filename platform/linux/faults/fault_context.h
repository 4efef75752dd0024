// The interrupted thread's state as the kernel saved it for a signal handler;
// whatever the fault filter changes in it takes effect when the handler
// returns.
#pragma once

#include <ucontext.h>

#include "platform/faults.h"

namespace platform {

struct FaultContext {
  ucontext_t* saved;
};

}  // namespace platform
