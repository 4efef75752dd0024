// The host's side of the final-screen hand-off: being found by the runs of
// this user, taking their queries and answering or claiming them, receiving a
// delivered screen with its records, and ending on a stop signal. What the
// host makes of it (which queries it claims, what it does with a screen) is
// its own business, behind HostEvents; the transport is the platform's: on
// Linux a socket in the rendezvous directory, one request per connection,
// many connections at once; on Windows a hidden top-level window that answers
// the broadcast messages and reads the records out of the run's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/handoff_protocol.h"

namespace platform {

// An offer (kMessageOffer) or the thread query (kMessageThreadQuery) with its
// two parameters.
struct HostQuery {
  std::uint32_t message = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// What becomes of a delivered screen: refused (the run gets no confirmation),
// or confirmed as not kept or as kept.
enum class ScreenOutcome { kRefused, kNotKept, kKept };

// What the transport hands the host. The calls come one at a time, on the
// thread that runs HostEndpoint::serve(). `sender` is the run's process as the
// transport knows it: on Linux the kernel's word for the peer of the
// connection; with window messages the process the first offer names, the
// process of the thread that the thread query and the second offer name,
// and for the delivery, which names none, the process whose claim made the
// window it came to.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  // True claims the query: the transport then hands the run this host's
  // identifier and handle, as it would have written them into the run's
  // start record.
  virtual bool claims(const HostQuery& query, std::uint32_t sender) = 0;
  // A delivery from `sender` is coming: false refuses it before its records
  // are even read.
  virtual bool expects_screen(std::uint32_t sender) = 0;
  // The delivered records exactly as they lay in the run's memory: the 28-byte
  // console record, then its cells. They come from another process and are
  // not checked.
  virtual ScreenOutcome screen(std::uint32_t sender, const std::uint8_t* records,
                               std::size_t size) = 0;
  // A message the transport refused before the host saw it, and why.
  virtual void refused(std::uint32_t sender, const std::string& reason) = 0;
};

class HostEndpoint {
 public:
  HostEndpoint();
  ~HostEndpoint();  // no longer found by runs
  HostEndpoint(const HostEndpoint&) = delete;
  HostEndpoint& operator=(const HostEndpoint&) = delete;

  // Makes this host findable by the runs of this user; a claim names
  // `host_id`. False, with the reason in `error`, when it cannot be.
  bool open(std::uint32_t host_id, std::string& error);
  // This host's handle: on Linux the one a claim names, where the run sends
  // its screen; on Windows the window that answers the queries (a claim
  // names a window made for that run's screen).
  std::uint32_t handle() const;
  // Where the runs find this host, for the log.
  const std::string& address() const;

  // Waits up to `wait_ms` for messages and handles each through `events`;
  // returns as soon as one was handled, the time is up, or a stop was asked
  // for (stop_requested()).
  void serve(int wait_ms, HostEvents& events);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// From now on the signals by which a user ends a program (Ctrl+C, a request to
// terminate, the terminal gone) end the host's wait instead: serve() returns
// and stop_requested() is true.
void stop_host_on_signals();
bool stop_requested();

}  // namespace platform
