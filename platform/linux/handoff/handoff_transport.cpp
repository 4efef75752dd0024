#include "platform/handoff_transport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/handoff/socket_frames.h"
#include "platform/linux/handoff/listening_sockets.h"
#include "platform/linux/handoff/peer_credentials.h"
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

// Waits a moment for a host to take the connections already waiting on it.
void pause_briefly() {
  timespec pause{0, 1000000};
  ::nanosleep(&pause, nullptr);
}

// A connection to a host of this user, or -1. A host whose queue of waiting
// connections is full is tried again until the deadline: many runs that end
// at the same moment all reach it. `reached`: a host listens there, so the
// time may have been spent. Only a socket that lies in the directory
// itself is a host: connect() would follow a symbolic link, and the handle a
// claim names must not lead anywhere else.
int connect_to_host(const RendezvousPath& path, const Deadline& deadline, bool& reached) {
  struct stat st;
  if (::lstat(path.text, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  fd = descriptor_above_standard(fd);
  if (fd < 0) return -1;
  const sockaddr_un address = socket_address(path);
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EAGAIN) {
      ::close(fd);
      return -1;
    }
    // The host is there, busy: it takes the waiting connections soon.
    reached = true;
    if (deadline.remaining_ms() <= 0) {
      ::close(fd);
      return -1;
    }
    pause_briefly();
  }
  reached = true;
  if (!peer_is_own_user(fd)) {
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

  const int fd = connect_to_host(path, deadline, reached);
  if (fd < 0) return false;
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

// What the host would have written into the program's start record.
void store_claim(const Answer& answer, void* start_record) {
  auto* record = static_cast<std::uint8_t*>(start_record);
  store_le32(record, answer.host_id);
  store_le32(record + kStartRecordHandleOffset, answer.host_handle);
}

}  // namespace

// The interrupt is the fault handler's (signal_owners.h): nothing to take.
void hand_off_begins() {}

void end_host_waits() {
  end_all_waits();
}

long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, void* start_record) {
  if (recipients == nullptr || (*recipients & kBroadcastApplications) == 0) return -1;
  RendezvousPath directory;
  if (!rendezvous_directory(directory) || !rendezvous_directory_usable(directory.text)) return -1;
  // Only the sockets the kernel lists as listening are tried, whatever
  // killed hosts left behind: however many there are, a broadcast costs one
  // look at the kernel's table. Where the kernel does not say, the directory
  // is read once and every socket tried; a dead one refuses at once, and only
  // the hosts that take the connection count against the limit. Either way
  // connect_to_host() makes sure the entry itself is a socket.
  std::vector<std::uint32_t> handles;
  if (!listening_host_handles(directory.text, handles) &&
      !list_host_sockets(directory.text, handles))
    return -1;
  int asked = 0;
  for (const std::uint32_t handle : handles) {
    if (all_waits_ended()) return 1;
    RendezvousPath path;
    Answer answer;
    bool reached = false;
    if (!host_socket_path(directory.text, handle, path)) continue;
    const bool answered =
        exchange(path, message, first, second, nullptr, 0, kQueryAnswerLimitMs, answer, reached);
    if (answered && answer.result == kQueryDeny) {
      if (start_record) store_claim(answer, start_record);
      return 0;
    }
    if (reached && ++asked == kMaxHosts) return 1;
  }
  return 1;
}

std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart* parts, int part_count) {
  RendezvousPath directory;
  RendezvousPath path;
  if (all_waits_ended() || !rendezvous_directory(directory) ||
      !rendezvous_directory_usable(directory.text) ||
      !host_socket_path(directory.text, handle, path))
    return 0;
  Answer answer;
  bool reached = false;
  if (!exchange(path, message, first, second, parts, part_count, kDeliveryLimitMs, answer, reached))
    return 0;
  return answer.result;
}

}  // namespace platform
