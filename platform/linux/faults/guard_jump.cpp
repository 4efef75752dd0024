// The jump point keeps the signal mask the body started with, and the jump
// back puts it back, whatever is blocked where the body is left from.
#include "platform/common/guard_jump.h"

#include <csetjmp>

namespace platform {
namespace {

sigjmp_buf g_jump_point;

}  // namespace

bool call_with_jump_point(void (*body)(void*), void* argument) {
  if (sigsetjmp(g_jump_point, 1) != 0) return false;
  body(argument);
  return true;
}

void jump_back() {
  siglongjmp(g_jump_point, 1);
}

}  // namespace platform
