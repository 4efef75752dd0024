// The saved context of a faulting thread as the exception filter gets it.
#pragma once

#include <windows.h>

namespace platform {

struct FaultContext {
  CONTEXT* saved;
};

}  // namespace platform
