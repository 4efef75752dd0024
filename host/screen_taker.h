// The host program's side of each message the transport brings: the claim
// policy decides the queries, a delivered screen is checked and handed to the
// sink, and every message is reported for the log. The same on every
// platform; only the transport (platform/host_endpoint.h) differs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/claim_policy.h"
#include "host/screen_message.h"
#include "platform/host_endpoint.h"

namespace host {

// Takes a screen before the host confirms its delivery.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // False (with the reason in `detail`) when the screen could not be kept;
  // on success `detail` says where it went.
  virtual bool take(const ReceivedScreen& screen, std::uint32_t pid, std::string& detail) = 0;
  // False (with the reason in `why`) while a screen could not be kept now:
  // the host then claims nothing, so that another host gets the offer.
  virtual bool ready(std::string& /*why*/) { return true; }
};

// What one message brought, for the host's log.
struct ServedMessage {
  enum class Kind { kQuery, kScreen, kRefused };
  Kind kind = Kind::kRefused;
  std::uint32_t peer_pid = 0;
  platform::HostQuery query;  // a query's message and parameters
  bool claimed = false;       // a query: claimed; a screen: kept
  std::string detail;         // a refusal: why; a screen: the sink's word
};

class ScreenTaker : public platform::HostEvents {
 public:
  using Report = std::function<void(const ServedMessage&)>;
  ScreenTaker(ClaimPolicy& policy, ScreenSink& sink, Report report)
      : policy_(policy), sink_(sink), report_(std::move(report)) {}

  bool claims(const platform::HostQuery& query, std::uint32_t sender) override;
  bool expects_screen(std::uint32_t sender) override;
  platform::ScreenOutcome screen(std::uint32_t sender, const std::uint8_t* records,
                                 std::size_t size) override;
  void refused(std::uint32_t sender, const std::string& reason) override;

 private:
  ClaimPolicy& policy_;
  ScreenSink& sink_;
  Report report_;
};

}  // namespace host
