#include "platform/linux/terminal/key_releases.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/terminal/pressed_keys.h"

namespace platform {
namespace {

PressedKeys g_pressed;
std::atomic<int> g_fd{-1};
// Set while the program's thread scans: a signal's way out that finds it set
// leaves the keys alone rather than read them in the middle of a scan.
std::atomic<bool> g_scanning{false};

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void follow_key_releases(int fd) {
  g_fd.store(fd);
}

void note_terminal_bytes(std::string_view bytes) {
  if (g_fd.load() < 0) return;
  g_scanning.store(true);
  g_pressed.scan(bytes.data(), bytes.size());
  g_scanning.store(false);
}

void await_key_releases() {
  const int fd = g_fd.load();
  if (fd < 0 || g_scanning.load()) return;
  const int saved_errno = errno;
  const long long deadline = now_ms() + kKeyReleaseWait.count();
  while (g_pressed.held() > 0) {
    const long long left = deadline - now_ms();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    g_pressed.scan(bytes, static_cast<std::size_t>(n));
  }
  errno = saved_errno;
}

void forget_pressed_keys() {
  if (!g_scanning.load()) g_pressed.clear();
}

}  // namespace platform
