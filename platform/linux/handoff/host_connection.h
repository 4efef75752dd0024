// One connection to a host, served without ever blocking: the request is read
// as far as it has come, handed to the host once complete, and the answer
// sent as far as the socket takes it. The host serves many at once, so that
// one peer that stalls holds up no other run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handoff/socket_frames.h"
#include "platform/host_endpoint.h"
#include "platform/linux/handoff/timed_socket_io.h"

namespace platform {

// What a claim names.
struct HostIdentity {
  std::uint32_t host_id = 0;
  std::uint32_t handle = 0;
};

class HostConnection {
 public:
  // Takes over `fd` (non-blocking), connected from process `peer`.
  HostConnection(int fd, std::uint32_t peer);
  ~HostConnection();
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  int fd() const { return fd_; }
  std::uint32_t peer() const { return peer_; }
  // Nothing of its request has been handed to the host yet.
  bool awaiting_request() const { return phase_ == Phase::kHeader; }
  // The poll events it waits for.
  short events() const;
  // By when its request must have come (and its answer gone).
  const Deadline& deadline() const { return deadline_; }

  // Goes on with what the socket has. False once the connection is done
  // with. `handled`: the host was told something.
  bool advance(HostEvents& events, const HostIdentity& me, bool& handled);
  // The deadline has passed: a request still incomplete is refused.
  void expire(HostEvents& events);

 private:
  enum class Phase { kHeader, kPayload, kAnswer };
  enum class Read { kWaiting, kComplete, kEnded };

  Read read_into(std::uint8_t* data, std::size_t size, std::size_t& got);
  bool take_header(HostEvents& events, const HostIdentity& me, bool& handled);
  void start_answer(const Answer& answer);
  bool send_answer();
  void refuse(HostEvents& events, const std::string& reason, bool& handled);

  int fd_;
  std::uint32_t peer_;
  Deadline deadline_;
  Phase phase_ = Phase::kHeader;
  std::uint8_t header_[kRequestHeaderSize] = {};
  std::size_t header_got_ = 0;
  RequestHeader request_;
  std::vector<std::uint8_t> payload_;
  std::size_t payload_got_ = 0;
  std::uint8_t answer_[kAnswerSize] = {};
  std::size_t answer_sent_ = 0;
};

}  // namespace platform
