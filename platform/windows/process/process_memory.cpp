// ReadProcessMemory and WriteProcessMemory on the process itself check every
// page and fail instead of faulting. A read is tried whole first, then byte by
// byte up to the first byte that cannot be read, so that the readable prefix
// comes back.
#include "platform/common/process_memory.h"

#include <windows.h>

namespace platform {

std::size_t read_own_memory(const void* address, void* buffer, std::size_t count) {
  SIZE_T n = 0;
  if (ReadProcessMemory(GetCurrentProcess(), address, buffer, count, &n) && n == count)
    return count;
  const auto* from = static_cast<const char*>(address);
  auto* to = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count && ReadProcessMemory(GetCurrentProcess(), from + done, to + done, 1, &n) &&
         n == 1)
    ++done;
  return done;
}

bool write_own_memory(void* address, const void* data, std::size_t count) {
  SIZE_T n = 0;
  return WriteProcessMemory(GetCurrentProcess(), address, data, count, &n) && n == count;
}

}  // namespace platform
