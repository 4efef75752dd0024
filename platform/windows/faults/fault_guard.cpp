// A jump back to run_guarded(). A body ended by a fault is left from the code
// the fault was sent on to, after the exception filter has returned, so the
// compiler's own jump buffer serves: nothing of the system's needs unwinding.
#include "platform/fault_guard.h"

namespace platform {
namespace {

void* g_guard[5];
volatile bool g_running = false;

}  // namespace

bool run_guarded(void (*body)(void*), void* argument) {
  if (__builtin_setjmp(g_guard) != 0) return false;
  g_running = true;
  body(argument);
  g_running = false;
  return true;
}

bool guarded_running() {
  return g_running;
}

void leave_guarded() {
  g_running = false;
  __builtin_longjmp(g_guard, 1);
}

}  // namespace platform
