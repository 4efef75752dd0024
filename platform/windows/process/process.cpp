/*
 * Wraps Win32 calls for handle I/O, the last error, the module path and the end of the process.
 */
#include "platform/process.h"

#include <windows.h>

#include "platform/windows/console/windows_handles.h"

namespace platform {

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
  // The count is stored before the error is looked at, so a closed pipe reads as success with 0
  // bytes.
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
  // A path too long for the buffer is cut and n reaches the buffer's size; that gives an empty
  // string, as a failure does.
  if (n == 0 || n >= sizeof path) return {};
  return std::string(path, n);
}

void exit_process(std::uint32_t code) {
  // The hooks must run first, since ExitProcess does not return.
  run_exit_hooks();
  // Only the low eight bits survive: 256 ends the process with 0.
  ExitProcess(code & 0xFF);
}

}  // namespace platform
