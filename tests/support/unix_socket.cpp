/*
 * Binds stream sockets to file system paths through one shared helper. leave_dead_socket closes
 * the descriptor at once, while listen_at goes on to listen and hands it to the caller.
 */
#include "tests/support/unix_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

int bound_at(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL needs room too, hence >= and not >.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot bind " + path);
  }
  return fd;
}

}  // namespace

// Closing does not remove the file that bind made, so the path stays behind.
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

}  // namespace testing_support
