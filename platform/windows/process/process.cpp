#include "platform/process.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/console/windows_handles.h"

namespace platform {
namespace {

constexpr int kMaxExitHooks = 8;
ExitHook g_hooks[kMaxExitHooks];
std::atomic<int> g_hook_count{0};
std::atomic<bool> g_hooks_ran{false};

}  // namespace

bool is_character_device(Handle h) {
  return GetFileType(native(h)) == FILE_TYPE_CHAR;
}

bool write_file(Handle h, const void* data, std::uint32_t count, std::uint32_t* written) {
  DWORD n = 0;
  const BOOL ok = WriteFile(native(h), data, count, &n, nullptr);
  if (written) *written = n;
  return ok != FALSE;
}

bool read_handle(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
  DWORD n = 0;
  const BOOL ok = ReadFile(native(h), buffer, count, &n, nullptr);
  done = n;
  // The writer of a pipe has closed it: the end of the data, no failure.
  if (!ok && GetLastError() == ERROR_BROKEN_PIPE) return true;
  return ok != FALSE;
}

int last_error() {
  return static_cast<int>(GetLastError());
}

std::string module_file_name() {
  char path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  return std::string(path, n);
}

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

void exit_process(std::uint32_t code) {
  run_exit_hooks();
  ExitProcess(code & 0xFF);
}

}  // namespace platform
