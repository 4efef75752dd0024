/*
 * Moves whole buffers over a socket without blocking past a deadline. Each transfer is tried at
 * once with MSG_DONTWAIT, and poll() sleeps only after the kernel reports EAGAIN. The deadline is
 * a fixed point in time, so retries, and successive calls given the same Deadline, share one
 * budget.
 */
#include "platform/linux/handoff/timed_socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t g_all_waits_ended = 0;

}  // namespace

void end_all_waits() {
  g_all_waits_ended = 1;
}

bool all_waits_ended() {
  return g_all_waits_ended != 0;
}

int Deadline::remaining_ms() const {
  if (all_waits_ended()) return 0;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(at_ - std::chrono::steady_clock::now());
  // Rounds down: with 0.9 ms left this gives 0 and the wait is over.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool wait_for(int fd, short events, const Deadline& deadline) {
  for (;;) {
    const int ms = deadline.remaining_ms();
    if (ms <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, ms);
    // A hang-up or an error wakes us as well; the next call reports it.
    if (n > 0) return true;
    // After EINTR the time left is computed anew, so repeated signals do not stretch the wait and
    // a handler that called end_all_waits() ends it.
    if (n == 0 || errno != EINTR) return false;
  }
}

bool send_all(int fd, const void* data, std::size_t size, const Deadline& deadline) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool receive_all(int fd, void* data, std::size_t size, const Deadline& deadline) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      // End of stream does not set errno, so this case must come before the errno tests.
      return false;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd, POLLIN, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace platform
