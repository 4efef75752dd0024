/*
 * Runs the listening end of the hand-off on a Unix-domain socket, one connection at a time. After
 * listen() has succeeded, serve_one() waits, accepts and passes the connection to serve(), which
 * reads a header and then either answers a query by the policy's decision or reads a screen and
 * gives it to the sink. The result starts out as a refusal, so an early return has only to fill in
 * the reason. The policy carries the claim from an offer to the later connection that delivers the
 * screen.
 */
#include "host/host_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host_messages.h"
#include "platform/linux/handoff/rendezvous.h"
#include "platform/linux/handoff/timed_socket_io.h"

namespace host {
namespace {

std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool answer(int fd, const platform::Answer& a, const platform::Deadline& deadline) {
  std::uint8_t bytes[platform::kAnswerSize];
  platform::encode_answer(a, bytes);
  return platform::send_all(fd, bytes, sizeof bytes, deadline);
}

std::uint32_t peer_pid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // Process id 0 stands for a failed lookup; it cannot equal a --pid value, as those start at 1.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return 0;
  return static_cast<std::uint32_t>(credentials.pid);
}

}  // namespace

HostServer::~HostServer() {
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(path_.c_str());
  }
}

bool HostServer::listen(const std::string& directory, std::uint32_t jex_id, std::uint32_t handle,
                        std::string& error) {
  if (!platform::create_rendezvous_directory(directory.c_str())) {
    error = directory + ": not a directory of this user closed to group and others";
    return false;
  }
  platform::RendezvousPath path;
  if (!platform::host_socket_path(directory.c_str(), handle, path)) {
    error = directory + ": path too long for a socket";
    return false;
  }
  // A socket left under our name by a host that is gone is replaced.
  struct stat st;
  // lstat does not follow a symbolic link, and anything that is not a socket stays where it is, so
  // that bind then fails with an error instead of the file being deleted.
  if (::lstat(path.text, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.text);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = system_error("socket");
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.text, sizeof address.sun_path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    error = system_error(path.text);
    ::close(fd);
    return false;
  }
  // Set only once the socket is listening: the destructor takes a non-negative listener_ as its
  // sign to close the socket and remove the path.
  listener_ = fd;
  path_ = path.text;
  jex_id_ = jex_id;
  handle_ = handle;
  return true;
}

bool HostServer::serve_one(int wait_ms, ClaimPolicy& policy, ScreenSink& sink,
                           ServedConnection& served) {
  pollfd p{listener_, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) <= 0) return false;
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;
  // Clears what an earlier connection left in the caller's object.
  served = ServedConnection{};
  serve(fd, policy, sink, served);
  ::close(fd);
  return true;
}

void HostServer::serve(int fd, ClaimPolicy& policy, ScreenSink& sink, ServedConnection& served) {
  // Recorded before any check, so that a refusal can also be logged with its sender.
  served.peer_pid = peer_pid(fd);
  if (!platform::peer_is_own_user(fd)) {
    served.detail = "a process of another user";
    return;
  }
  // One deadline spans header, payload and answer, so a slow sender does not get a fresh two
  // seconds for each part while other connections wait.
  const platform::Deadline deadline(kRequestLimitMs);
  std::uint8_t header[platform::kRequestHeaderSize];
  if (!platform::receive_all(fd, header, sizeof header, deadline)) {
    served.detail = "no complete request in time";
    return;
  }
  platform::RequestHeader& request = served.request;
  if (!platform::decode_request_header(header, request)) {
    served.detail = "not a request frame";
    return;
  }

  if (request.message == platform::kMessageOffer ||
      request.message == platform::kMessageThreadQuery) {
    if (request.payload_size != 0) {
      served.detail = "a query with a payload";
      return;
    }
    served.kind = ServedConnection::Kind::kQuery;
    served.claimed = policy.claims(request.message, request.first, request.second, served.peer_pid);
    platform::Answer a;
    if (served.claimed) a = {platform::kQueryDeny, jex_id_, handle_};
    answer(fd, a, deadline);
    return;
  }

  if (request.message != platform::kMessageScreen) {
    served.detail = "an unknown message";
    return;
  }
  // This uses up the claim, even if the screen then proves too large, incomplete or malformed;
  // another attempt needs a new claimed offer. Asking before the payload is read means no memory
  // is spent on an unclaimed screen.
  if (!policy.accepts_screen(served.peer_pid)) {
    served.detail = "a screen not asked for";
    return;
  }
  if (request.payload_size > platform::kMaxPayloadSize) {
    served.detail = "a screen larger than we take";
    return;
  }
  // The size comes from the sender and must have passed the limit above before it decides an
  // allocation.
  std::vector<std::uint8_t> payload(request.payload_size);
  if (!platform::receive_all(fd, payload.data(), payload.size(), deadline)) {
    served.detail = "no complete screen in time";
    return;
  }
  ReceivedScreen screen;
  if (!parse_screen_message(payload.data(), payload.size(), screen, served.detail)) {
    served.detail = "a malformed screen: " + served.detail;
    return;
  }
  served.kind = ServedConnection::Kind::kScreen;
  served.claimed = sink.take(screen, served.peer_pid, served.detail);
  // Sent after the sink has returned, so that a 1 tells the sender that its screen has been kept.
  answer(fd, platform::Answer{served.claimed ? 1u : 0u, 0, 0}, deadline);
}

}  // namespace host
