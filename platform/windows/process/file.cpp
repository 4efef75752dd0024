/*
 * Reads disk files through Win32 handles; a failed call returns false or an invalid handle and
 * leaves its reason in the thread's last error, to be fetched before another Win32 call replaces
 * it.
 */
#include "platform/file.h"

#include <windows.h>

#include "platform/windows/console/windows_handles.h"

namespace platform {

Handle open_file_for_reading(const char* path) {
  // Sharing writes and deletes lets the open succeed while another process has the file open for
  // either.
  return from_native(CreateFileA(path, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool read_file(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
  // A disk file's read comes back short only at its end.
  DWORD n = 0;
  const BOOL ok = ReadFile(native(h), buffer, count, &n, nullptr);
  done = n;
  return ok != FALSE;
}

bool seek_file(Handle h, std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return SetFilePointerEx(native(h), to, nullptr, FILE_BEGIN) != FALSE;
}

bool file_size(Handle h, std::int64_t& size) {
  LARGE_INTEGER n;
  if (!GetFileSizeEx(native(h), &n)) return false;
  size = n.QuadPart;
  return true;
}

bool close_file(Handle h) {
  return CloseHandle(native(h)) != FALSE;
}

}  // namespace platform
