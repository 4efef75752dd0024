/*
 * Makes Unix stream sockets in the states a hand-off test needs: a file with no listener, a
 * listening socket, and a client that stops partway through a request header. Failures are thrown
 * as runtime errors, and descriptors are closed on exec so that programs the tests start do not
 * hold them open.
 */
#include "tests/support/unix_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/handoff/socket_frames.h"

namespace testing_support {
namespace {

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, so one that exactly fills the field is refused too.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int bound_at(const std::string& path) {
  const sockaddr_un address = address_of(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot bind " + path);
  }
  return fd;
}

}  // namespace

// Closing the descriptor does not remove the file that bind made, so the path stays and connecting
// to it is refused.
void leave_dead_socket(const std::string& path) {
  ::close(bound_at(path));
}

int listen_at(const std::string& path, int backlog) {
  const int fd = bound_at(path);
  if (::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on " + path);
  }
  return fd;
}

StalledConnection::StalledConnection(const std::string& path, std::size_t bytes)
    : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_un address = address_of(path);
  std::uint8_t header[platform::kRequestHeaderSize];
  platform::encode_request_header({platform::kMessageOffer, 1, 2, 0}, header);
  // At most the whole header is sent, never anything after it.
  if (bytes > sizeof header) bytes = sizeof header;
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd_, header, bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes)) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot connect to " + path);
  }
}

StalledConnection::~StalledConnection() {
  // An object that was moved from holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace testing_support
