/*
 * Takes one request through its phases: the header, a payload if it is a screen message, then the
 * answer. HostEndpoint calls advance() on a new connection and again whenever poll reports
 * something, and each call goes on from the byte counts the last one left. A false return means
 * the connection is finished; destroying the object closes the socket.
 */
#include "platform/linux/handoff/host_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform {

// One deadline covers the whole exchange and no progress renews it: a peer that sends a byte at a
// time gains no time.
HostConnection::HostConnection(int fd, std::uint32_t peer)
    : fd_(fd), peer_(peer), deadline_(kRequestLimitMs) {}

HostConnection::~HostConnection() {
  ::close(fd_);
}

short HostConnection::events() const {
  return phase_ == Phase::kAnswer ? POLLOUT : POLLIN;
}

// `got` outlives the call: of 10 bytes with 4 come, it returns kWaiting with `got` at 4, and the
// next call asks for 6 at data + 4. A size of 0 is complete without touching the socket.
HostConnection::Read HostConnection::read_into(std::uint8_t* data, std::size_t size,
                                               std::size_t& got) {
  while (got < size) {
    const ssize_t n = ::recv(fd_, data + got, size - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return Read::kWaiting;
    } else {
      return Read::kEnded;
    }
  }
  return Read::kComplete;
}

bool HostConnection::advance(HostEvents& events, const HostIdentity& me, bool& handled) {
  for (;;) {
    switch (phase_) {
      case Phase::kHeader:
        switch (read_into(header_, sizeof header_, header_got_)) {
          case Read::kWaiting:
            return true;
          case Read::kEnded:
            // A peer that closes before its first byte only looked whether
            // anybody listens here (another host clearing away dead sockets).
            if (header_got_ > 0) refuse(events, "a request cut short", handled);
            return false;
          case Read::kComplete:
            // take_header() has set the next phase, so the loop goes on with bytes already in the
            // socket without another poll.
            if (!take_header(events, me, handled)) return false;
            break;
        }
        break;
      case Phase::kPayload:
        switch (read_into(payload_.data(), payload_.size(), payload_got_)) {
          case Read::kWaiting:
            return true;
          case Read::kEnded:
            refuse(events, "a screen cut short", handled);
            return false;
          case Read::kComplete: {
            handled = true;
            const ScreenOutcome outcome = events.screen(peer_, payload_.data(), payload_.size());
            // A refused screen closes the connection without an answer; send_host_message() then
            // returns 0, as it does for a screen not kept.
            if (outcome == ScreenOutcome::kRefused) return false;
            start_answer(Answer{outcome == ScreenOutcome::kKept ? 1u : 0u, 0, 0});
            break;
          }
        }
        break;
      case Phase::kAnswer:
        return send_answer();
    }
  }
}

bool HostConnection::take_header(HostEvents& events, const HostIdentity& me, bool& handled) {
  if (!decode_request_header(header_, request_)) {
    refuse(events, "not a request frame", handled);
    return false;
  }
  const std::uint32_t message = request_.message;
  if (message == kMessageOffer || message == kMessageThreadQuery) {
    if (request_.payload_size != 0) {
      refuse(events, "a query with a payload", handled);
      return false;
    }
    handled = true;
    const bool claimed = events.claims(HostQuery{message, request_.first, request_.second}, peer_);
    start_answer(claimed ? Answer{kQueryDeny, me.host_id, me.handle} : Answer{});
    return true;
  }
  if (message != kMessageScreen) {
    refuse(events, "an unknown message", handled);
    return false;
  }
  handled = true;
  // Asked before the payload gets its room, so a peer from which no screen is expected makes the
  // host reserve nothing. It is dropped without a call to refused().
  if (!events.expects_screen(peer_)) return false;
  if (request_.payload_size > kMaxPayloadSize) {
    refuse(events, "a screen larger than we take", handled);
    return false;
  }
  try {
    payload_.resize(request_.payload_size);
  } catch (const std::bad_alloc&) {
    refuse(events, "no room for the screen", handled);
    return false;
  }
  phase_ = Phase::kPayload;
  return true;
}

void HostConnection::start_answer(const Answer& answer) {
  encode_answer(answer, answer_);
  answer_sent_ = 0;
  phase_ = Phase::kAnswer;
}

// False both when the whole answer is gone and when the socket failed: the connection is over
// either way. MSG_NOSIGNAL turns a peer that left into an error here instead of a SIGPIPE.
bool HostConnection::send_answer() {
  while (answer_sent_ < sizeof answer_) {
    const ssize_t n = ::send(fd_, answer_ + answer_sent_, sizeof answer_ - answer_sent_,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      answer_sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // The socket is full for now: poll says when it takes more.
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return false;
}

// In the answer phase nothing is reported: the host has already dealt with the request, and only
// the reply is lost.
void HostConnection::expire(HostEvents& events) {
  bool handled = false;
  if (phase_ == Phase::kHeader) refuse(events, "no complete request in time", handled);
  if (phase_ == Phase::kPayload) refuse(events, "no complete screen in time", handled);
}

void HostConnection::refuse(HostEvents& events, const std::string& reason, bool& handled) {
  handled = true;
  events.refused(peer_, reason);
}

}  // namespace platform
