#include "platform/host_messages.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/linux/handoff/host_protocol.h"
#include "platform/linux/handoff/rendezvous.h"
#include "platform/linux/handoff/timed_socket_io.h"

namespace platform {
namespace {

// Our descriptors stay above the standard ones: the screen capture may have
// closed the standard output, and nothing written to descriptor 1 later on
// may reach a host.
int descriptor_above_standard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// A connection to a host of this user, or -1. A host whose queue of waiting
// connections is full gets no wait: it counts as one that does not answer.
// Only a socket that lies in the directory itself is a host: connect() would
// follow a symbolic link, and the handle a claim names must not lead anywhere
// else.
int connect_to_host(const RendezvousPath& path) {
  struct stat st;
  if (::lstat(path.text, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  fd = descriptor_above_standard(fd);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  static_assert(sizeof address.sun_path == kRendezvousPathSize);
  std::memcpy(address.sun_path, path.text, sizeof address.sun_path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !peer_is_own_user(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request and its answer within `limit_ms`; false when the host cannot be
// reached or gives no well-formed answer in time. `reached`: a host took the
// connection, so the time may have been spent.
bool exchange(const RendezvousPath& path, std::uint32_t message, std::uint32_t first,
              std::uint32_t second, const MessagePart* parts, int part_count, int limit_ms,
              Answer& answer, bool& reached) {
  reached = false;
  const Deadline deadline(limit_ms);
  std::size_t payload_size = 0;
  for (int k = 0; k < part_count; ++k) payload_size += parts[k].size;
  if (payload_size > std::numeric_limits<std::uint32_t>::max()) return false;

  const int fd = connect_to_host(path);
  if (fd < 0) return false;
  reached = true;
  std::uint8_t header[kRequestHeaderSize];
  encode_request_header({message, first, second, static_cast<std::uint32_t>(payload_size)}, header);
  bool ok = send_all(fd, header, sizeof header, deadline);
  for (int k = 0; ok && k < part_count; ++k)
    ok = send_all(fd, parts[k].data, parts[k].size, deadline);
  std::uint8_t reply[kAnswerSize];
  ok = ok && receive_all(fd, reply, sizeof reply, deadline) && decode_answer(reply, answer);
  ::close(fd);
  return ok;
}

}  // namespace

long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, HostClaim* claim) {
  if (recipients == nullptr || (*recipients & kBroadcastApplications) == 0) return -1;
  RendezvousPath directory;
  if (!rendezvous_directory(directory) || !rendezvous_directory_usable(directory.text)) return -1;
  // Sockets that nobody listens on any more (a host that was killed leaves its
  // own behind) refuse at once: only the hosts that take the connection count
  // against the limit.
  int asked = 0;
  std::uint64_t from = 0;
  for (;;) {
    std::uint32_t handles[kMaxHosts];
    const int count = list_host_sockets(directory.text, handles, kMaxHosts, from);
    if (count < 0) return -1;
    for (int k = 0; k < count; ++k) {
      RendezvousPath path;
      Answer answer;
      bool reached = false;
      if (!host_socket_path(directory.text, handles[k], path)) continue;
      const bool answered =
          exchange(path, message, first, second, nullptr, 0, kQueryAnswerLimitMs, answer, reached);
      if (answered && answer.result == kQueryDeny) {
        if (claim) *claim = HostClaim{answer.jex_id, answer.jex_handle};
        return 0;
      }
      if (reached && ++asked == kMaxHosts) return 1;
    }
    if (count < kMaxHosts) return 1;
    from = static_cast<std::uint64_t>(handles[count - 1]) + 1;
  }
}

std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart* parts, int part_count) {
  RendezvousPath directory;
  RendezvousPath path;
  if (!rendezvous_directory(directory) || !rendezvous_directory_usable(directory.text) ||
      !host_socket_path(directory.text, handle, path))
    return 0;
  Answer answer;
  bool reached = false;
  if (!exchange(path, message, first, second, parts, part_count, kDeliveryLimitMs, answer, reached))
    return 0;
  return answer.result;
}

bool peer_is_own_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace platform
