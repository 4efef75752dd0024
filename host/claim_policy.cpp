#include "host/claim_policy.h"

#include "platform/handoff_protocol.h"

namespace host {

bool ClaimPolicy::claims(std::uint32_t message, std::uint32_t first, std::uint32_t second,
                         std::uint32_t peer_pid, const std::function<bool()>& can_keep) {
  bool claimed = decide(message, first, second, peer_pid);
  if (claimed && can_keep && !can_keep()) {
    claimed = false;
    // The second offer belongs to whichever host claims the thread query.
    claimed_threads_.erase(peer_pid);
  }
  // A new query from a process means its earlier claim led nowhere (a pid
  // used again by a later run, or a capture that failed): only the claim
  // just made counts.
  if (claimed && message == platform::kMessageOffer) {
    claimed_offers_.insert(peer_pid);
  } else {
    claimed_offers_.erase(peer_pid);
  }
  return claimed;
}

bool ClaimPolicy::decide(std::uint32_t message, std::uint32_t first, std::uint32_t second,
                         std::uint32_t peer_pid) {
  if (!from_wanted_process(peer_pid)) return false;
  switch (mode_) {
    case ClaimMode::kFirstOffer:
      return message == platform::kMessageOffer;
    case ClaimMode::kThreadQuery:
      // The thread query carries (tid, pid); a pid that is not the sender's
      // is not a query we understand.
      if (message == platform::kMessageThreadQuery && second == peer_pid) {
        claimed_threads_[peer_pid] = first;
        return true;
      }
      if (message == platform::kMessageOffer) {
        const auto it = claimed_threads_.find(peer_pid);
        if (it == claimed_threads_.end() || it->second != first) return false;
        claimed_threads_.erase(it);
        return true;
      }
      return false;
    case ClaimMode::kNone:
      return false;
  }
  return false;
}

bool ClaimPolicy::accepts_screen(std::uint32_t peer_pid) {
  return claimed_offers_.erase(peer_pid) == 1;
}

}  // namespace host
