#include "platform/reserved_room.h"

#include <windows.h>

namespace platform {
namespace {

std::string system_message(DWORD code) {
  char text[256] = {};
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr) == 0)
    return "error " + std::to_string(code);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

bool write_zeros(HANDLE file, std::uint64_t bytes) {
  static const char zeros[64 * 1024] = {};
  while (bytes > 0) {
    const DWORD chunk = bytes < sizeof zeros ? static_cast<DWORD>(bytes) : sizeof zeros;
    DWORD written = 0;
    if (!WriteFile(file, zeros, chunk, &written, nullptr) || written != chunk) return false;
    bytes -= chunk;
  }
  return true;
}

}  // namespace

bool allocate_file(const std::string& path, std::uint64_t bytes, std::string& error) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": " + system_message(GetLastError());
    return false;
  }
  // Allocating reserves the clusters, and the end of the file then lies
  // within them. Where the file system (or Wine) cannot allocate ahead, the
  // bytes are written instead, which takes the room as surely.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(bytes);
  bool allocated =
      SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation) &&
      SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  if (!allocated && GetLastError() != ERROR_DISK_FULL) {
    LARGE_INTEGER start{};
    allocated = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
                write_zeros(file, bytes);
  }
  const DWORD failure = allocated ? 0 : GetLastError();
  CloseHandle(file);
  if (allocated) return true;
  error = path + ": " + system_message(failure);
  DeleteFileA(path.c_str());
  return false;
}

// Windows has no file-size limit of a process.
bool may_write_file_of(std::uint64_t /*bytes*/, std::string& /*error*/) {
  return true;
}

}  // namespace platform
