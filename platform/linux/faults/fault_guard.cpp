// A jump back to run_guarded(), with the signal mask it found: a body ended by
// a fault is left from the code the fault was sent on to, after the handler
// has returned.
#include "platform/fault_guard.h"

#include <csetjmp>

namespace platform {
namespace {

sigjmp_buf g_guard;
volatile bool g_running = false;

}  // namespace

bool run_guarded(void (*body)(void*), void* argument) {
  if (sigsetjmp(g_guard, 1) != 0) return false;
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
  siglongjmp(g_guard, 1);
}

}  // namespace platform
