// Which queries a host claims. A program offers its screen first with its
// process id; a host that passes on that offer can claim the thread query
// instead, and then the second offer, which names the thread. A screen is
// taken only from a process whose offer was claimed here: anything else
// connecting to the socket could otherwise plant a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace host {

enum class ClaimMode {
  kFirstOffer,   // claim every offer
  kThreadQuery,  // claim the thread query, then the offer that names its thread
  kNone,         // claim nothing
};

class ClaimPolicy {
 public:
  // With `only_pid`, queries and screens of any other process are passed on.
  ClaimPolicy(ClaimMode mode, std::optional<std::uint32_t> only_pid)
      : mode_(mode), only_pid_(only_pid) {}

  // `peer_pid`: the process at the other end of the connection, as the
  // kernel tells it. `can_keep`, asked only for a query the mode would claim:
  // false makes it no claim, so that the query goes on to the next host.
  bool claims(std::uint32_t message, std::uint32_t first, std::uint32_t second,
              std::uint32_t peer_pid, const std::function<bool()>& can_keep = {});
  // True once per claimed offer of `peer_pid`; the claim is used up by it.
  // The delivery carries no process id of its own, so the kernel's word for
  // the sender is what ties it to the claim.
  bool accepts_screen(std::uint32_t peer_pid);

 private:
  bool decide(std::uint32_t message, std::uint32_t first, std::uint32_t second,
              std::uint32_t peer_pid);
  bool from_wanted_process(std::uint32_t peer_pid) const {
    return !only_pid_ || *only_pid_ == peer_pid;
  }

  ClaimMode mode_;
  std::optional<std::uint32_t> only_pid_;
  // Per process, the thread whose query we claimed.
  std::map<std::uint32_t, std::uint32_t> claimed_threads_;
  // The processes whose offer we claimed and whose screen has not come yet.
  std::set<std::uint32_t> claimed_offers_;
};

}  // namespace host
