// The guard is the same on every platform but for its jump (guard_jump.h):
// whether a body runs is known from its first statement to its last, and a
// body left early is no longer running once the jump lands.
#include "platform/fault_guard.h"

#include "platform/common/guard_jump.h"

namespace platform {
namespace {

volatile bool g_running = false;

struct Guarded {
  void (*body)(void*);
  void* argument;
};

void run_body(void* guarded) {
  const Guarded& g = *static_cast<const Guarded*>(guarded);
  g_running = true;
  g.body(g.argument);
  g_running = false;
}

}  // namespace

bool run_guarded(void (*body)(void*), void* argument) {
  Guarded guarded{body, argument};
  return call_with_jump_point(run_body, &guarded);
}

bool guarded_running() {
  return g_running;
}

void leave_guarded() {
  g_running = false;
  jump_back();
}

}  // namespace platform
