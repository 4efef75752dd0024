// Socket reads and writes that give up at a deadline. Both ends of the host
// hand-off use them: neither may be held for long by a peer that stops
// reading or writing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

// Ends every wait of this process at once, for good: from then on every
// deadline counts as passed. Safe in a signal handler.
void end_all_waits();
bool all_waits_ended();

class Deadline {
 public:
  explicit Deadline(int limit_ms)
      : at_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms)) {}
  // 0 once the deadline has passed, or once end_all_waits() was called.
  int remaining_ms() const;

 private:
  std::chrono::steady_clock::time_point at_;
};

// Waits for `events` (poll bits) on `fd`; false when the deadline passes first.
bool wait_for(int fd, short events, const Deadline& deadline);
// False when the peer goes away or the deadline passes before everything went
// out. Never raises SIGPIPE.
bool send_all(int fd, const void* data, std::size_t size, const Deadline& deadline);
// False when the peer closes or the deadline passes before `size` bytes came.
bool receive_all(int fd, void* data, std::size_t size, const Deadline& deadline);

}  // namespace platform
