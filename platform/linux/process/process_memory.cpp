// process_vm_readv and process_vm_writev on our own pid check each page the way
// the kernel checks a user pointer and report EFAULT for a bad one. A transfer
// ends at the first element it cannot finish; with the remote side of a read
// split into one-byte elements, the count that comes back is exactly the
// readable prefix.
//
// Where the kernel (or an emulator in its place: qemu-user answers ENOSYS)
// has no such calls, the bytes go through a pipe of our own instead: write()
// from the address checks it for reading and read() into it for writing, a
// piece of at most one page at a time, so that a piece is readable or
// writable whole or not at all.
#include "platform/common/process_memory.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

constexpr std::size_t kElementsPerCall = 64;
// The smallest page of the processors we run on, and so a piece that never
// spans two pages when aligned to it. A pipe holds at least one page.
constexpr std::uintptr_t kPiece = 4096;

bool g_without_vm_calls = false;
int g_pipe[2] = {-1, -1};

// The pipe, made at its first use (pipe2 may be called in a signal handler).
bool have_pipe() {
  return g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// What is left in the pipe after a piece that could not be read into.
void drain_pipe() {
  char bytes[256];
  while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

std::size_t piece_at(std::uintptr_t from, std::size_t left) {
  const std::size_t to_boundary = kPiece - (from % kPiece);
  return left < to_boundary ? left : to_boundary;
}

// Through the pipe: from `from` into `to`, where one of the two is memory of
// unknown state and the other ours.
std::size_t copy_through_pipe(const char* from, char* to, std::size_t count, bool unknown_source) {
  if (!have_pipe()) return 0;
  std::size_t done = 0;
  while (done < count) {
    const auto at = reinterpret_cast<std::uintptr_t>(unknown_source ? from + done : to + done);
    const std::size_t n = piece_at(at, count - done);
    if (write(g_pipe[1], from + done, n) != static_cast<ssize_t>(n)) {
      drain_pipe();
      break;
    }
    if (read(g_pipe[0], to + done, n) != static_cast<ssize_t>(n)) {
      drain_pipe();
      break;
    }
    done += n;
  }
  return done;
}

}  // namespace

std::size_t read_own_memory(const void* address, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  if (g_without_vm_calls)
    return copy_through_pipe(static_cast<const char*>(address), out, count, true);
  const pid_t self = getpid();
  auto from = reinterpret_cast<std::uintptr_t>(address);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t chunk = count - done < kElementsPerCall ? count - done : kElementsPerCall;
    iovec local{out + done, chunk};
    iovec remote[kElementsPerCall];
    for (std::size_t k = 0; k < chunk; ++k)
      remote[k] = iovec{reinterpret_cast<void*>(from + done + k), 1};
    const ssize_t n = process_vm_readv(self, &local, 1, remote, chunk, 0);
    if (n < 0 && errno == ENOSYS && done == 0) {
      g_without_vm_calls = true;
      return copy_through_pipe(static_cast<const char*>(address), out, count, true);
    }
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < chunk) break;
  }
  return done;
}

bool write_own_memory(void* address, const void* data, std::size_t count) {
  if (!g_without_vm_calls) {
    iovec local{const_cast<void*>(data), count};
    iovec target{address, count};
    const ssize_t n = process_vm_writev(getpid(), &local, 1, &target, 1, 0);
    if (n >= 0 || errno != ENOSYS) return n == static_cast<ssize_t>(count);
    g_without_vm_calls = true;
  }
  return copy_through_pipe(static_cast<const char*>(data), static_cast<char*>(address), count,
                           false) == count;
}

}  // namespace platform
