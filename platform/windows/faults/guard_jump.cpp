// The exception filter has returned before the jump back is taken, so nothing
// of the system's needs unwinding and the compiler's own jump buffer serves.
#include "platform/common/guard_jump.h"

namespace platform {
namespace {

void* g_jump_point[5];

}  // namespace

bool call_with_jump_point(void (*body)(void*), void* argument) {
  if (__builtin_setjmp(g_jump_point) != 0) return false;
  body(argument);
  return true;
}

void jump_back() {
  __builtin_longjmp(g_jump_point, 1);
}

}  // namespace platform
