// The listening end of the hand-off: one socket in the rendezvous directory,
// named for the host's handle, and one request per connection. Connections of
// another user and malformed requests are refused without an answer.
#pragma once

#include <cstdint>
#include <string>

#include "host/claim_policy.h"
#include "host/screen_message.h"
#include "platform/linux/handoff/host_protocol.h"

namespace host {

// Takes a screen before the host confirms its delivery.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // False (with the reason in `detail`) when the screen could not be kept;
  // on success `detail` says where it went.
  virtual bool take(const ReceivedScreen& screen, std::uint32_t pid, std::string& detail) = 0;
};

// What one connection brought, for the host's log.
struct ServedConnection {
  enum class Kind { kQuery, kScreen, kRefused };
  Kind kind = Kind::kRefused;
  std::uint32_t peer_pid = 0;
  platform::RequestHeader request;
  bool claimed = false;  // a query: claimed; a screen: kept
  std::string detail;    // a refusal: why; a screen: the sink's word
};

// How long a connected sender has to deliver its whole request.
inline constexpr int kRequestLimitMs = 2000;

class HostServer {
 public:
  HostServer() = default;
  ~HostServer();
  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // Creates the directory if needed (mode 0700) and listens on the socket for
  // `handle` in it. A claim names `jex_id` and `handle`.
  bool listen(const std::string& directory, std::uint32_t jex_id, std::uint32_t handle,
              std::string& error);
  const std::string& socket_path() const { return path_; }

  // Waits up to `wait_ms` for a connection and serves it; false when none came
  // (or a signal arrived).
  bool serve_one(int wait_ms, ClaimPolicy& policy, ScreenSink& sink, ServedConnection& served);

 private:
  void serve(int fd, ClaimPolicy& policy, ScreenSink& sink, ServedConnection& served);

  int listener_ = -1;
  std::string path_;
  std::uint32_t jex_id_ = 0;
  std::uint32_t handle_ = 0;
};

}  // namespace host
