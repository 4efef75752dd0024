/*
 * Asks the kernel for the credentials behind a connected socket. Both questions share one lookup;
 * if it fails or returns another size, the answers are "not this user" and process id 0.
 */
#include "platform/linux/handoff/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

bool peer_credentials(int fd, ucred& credentials) {
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials;
}

}  // namespace

bool peer_is_own_user(int fd) {
  ucred credentials{};
  return peer_credentials(fd, credentials) && credentials.uid == ::geteuid();
}

std::uint32_t peer_process_id(int fd) {
  ucred credentials{};
  return peer_credentials(fd, credentials) ? static_cast<std::uint32_t>(credentials.pid) : 0;
}

}  // namespace platform
