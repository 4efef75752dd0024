// Unix sockets of the kinds the hand-off tests put into a rendezvous
// directory. Both throw when the socket cannot be made.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

// A socket file at `path` that nobody listens on, as a host that was killed
// leaves behind.
void leave_dead_socket(const std::string& path);

// A socket listening at `path` (the caller closes it).
int listen_at(const std::string& path, int backlog);

// A connection to the socket at `path` that sends the first `bytes` bytes of
// a request frame and then nothing more, as a peer that stalls; closed when
// the object goes.
class StalledConnection {
 public:
  StalledConnection(const std::string& path, std::size_t bytes);
  ~StalledConnection();
  StalledConnection(StalledConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StalledConnection(const StalledConnection&) = delete;
  StalledConnection& operator=(const StalledConnection&) = delete;
  StalledConnection& operator=(StalledConnection&&) = delete;

 private:
  int fd_;
};

}  // namespace testing_support
