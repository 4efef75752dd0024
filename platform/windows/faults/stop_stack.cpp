// Memory from VirtualAlloc, committed whole at installation: nothing has to be
// committed while the stop runs. A page with no access below it makes running
// off its bottom a fault of its own instead of a write into a neighbour.
#include "platform/common/stop_stack.h"

#include <windows.h>

namespace platform {
namespace {

// The stop finalises the modules, writes the report with its back-trace and
// offers the screen to a host: far more than the filter needs.
constexpr std::size_t kStopStackSize = 1024 * 1024;
constexpr std::size_t kGuardSize = 4096;

StackRegion g_stop_stack;

}  // namespace

void set_up_stop_stack() {
  if (g_stop_stack.top != 0) return;
  void* p =
      VirtualAlloc(nullptr, kStopStackSize + kGuardSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) return;
  DWORD previous = 0;
  VirtualProtect(p, kGuardSize, PAGE_NOACCESS, &previous);
  const auto base = reinterpret_cast<std::uintptr_t>(p) + kGuardSize;
  g_stop_stack = {base, base + kStopStackSize};
}

const StackRegion& stop_stack() {
  return g_stop_stack;
}

}  // namespace platform
