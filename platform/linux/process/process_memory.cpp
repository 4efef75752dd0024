// process_vm_readv and process_vm_writev on our own pid check each page the way
// the kernel checks a user pointer and report EFAULT for a bad one. A transfer
// ends at the first element it cannot finish; with the remote side of a read
// split into one-byte elements, the count that comes back is exactly the
// readable prefix.
#include "platform/common/process_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

constexpr std::size_t kElementsPerCall = 64;

}  // namespace

std::size_t read_own_memory(const void* address, void* buffer, std::size_t count) {
  const pid_t self = getpid();
  auto* out = static_cast<char*>(buffer);
  auto from = reinterpret_cast<std::uintptr_t>(address);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t chunk = count - done < kElementsPerCall ? count - done : kElementsPerCall;
    iovec local{out + done, chunk};
    iovec remote[kElementsPerCall];
    for (std::size_t k = 0; k < chunk; ++k)
      remote[k] = iovec{reinterpret_cast<void*>(from + done + k), 1};
    const ssize_t n = process_vm_readv(self, &local, 1, remote, chunk, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < chunk) break;
  }
  return done;
}

bool write_own_memory(void* address, const void* data, std::size_t count) {
  iovec local{const_cast<void*>(data), count};
  iovec target{address, count};
  return process_vm_writev(getpid(), &local, 1, &target, 1, 0) == static_cast<ssize_t>(count);
}

}  // namespace platform
