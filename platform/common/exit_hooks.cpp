// The exit hooks, the same on every platform: a fixed table, so that running
// them allocates nothing and is safe on the fatal signal path.
#include <atomic>

#include "platform/process.h"

namespace platform {
namespace {

constexpr int kMaxExitHooks = 8;
ExitHook g_hooks[kMaxExitHooks];
std::atomic<int> g_hook_count{0};
std::atomic<bool> g_hooks_ran{false};

}  // namespace

void add_exit_hook(ExitHook hook) {
  const int k = g_hook_count.load();
  if (k >= kMaxExitHooks) return;
  g_hooks[k] = hook;
  g_hook_count.store(k + 1);
}

void run_exit_hooks() {
  if (g_hooks_ran.exchange(true)) return;
  for (int k = g_hook_count.load() - 1; k >= 0; --k) g_hooks[k]();
}

}  // namespace platform
