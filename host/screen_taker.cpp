/*
 * Turns the transport's callbacks into decisions and log reports: queries go to the claim policy,
 * screen bytes through the parser to the sink. Each callback ends in one report, except that
 * expects_screen() says nothing on acceptance and leaves the report to screen().
 */
#include "host/screen_taker.h"

namespace host {

bool ScreenTaker::claims(const platform::HostQuery& query, std::uint32_t sender) {
  ServedMessage served;
  served.kind = ServedMessage::Kind::kQuery;
  served.peer_pid = sender;
  served.query = query;
  // The sink's readiness is passed as a callback; when the policy asks and the sink is not ready,
  // the reason lands in served.detail and so in the report.
  served.claimed = policy_.claims(query.message, query.first, query.second, sender,
                                  [&] { return sink_.ready(served.detail); });
  report_(served);
  return served.claimed;
}

bool ScreenTaker::expects_screen(std::uint32_t sender) {
  if (policy_.accepts_screen(sender)) return true;
  refused(sender, "a screen not asked for");
  return false;
}

platform::ScreenOutcome ScreenTaker::screen(std::uint32_t sender, const std::uint8_t* records,
                                            std::size_t size) {
  ReceivedScreen screen;
  std::string error;
  if (!parse_screen_message(records, size, screen, error)) {
    refused(sender, "a malformed screen: " + error);
    return platform::ScreenOutcome::kRefused;
  }
  ServedMessage served;
  served.kind = ServedMessage::Kind::kScreen;
  served.peer_pid = sender;
  served.query.message = platform::kMessageScreen;
  served.claimed = sink_.take(screen, sender, served.detail);
  report_(served);
  return served.claimed ? platform::ScreenOutcome::kKept : platform::ScreenOutcome::kNotKept;
}

void ScreenTaker::refused(std::uint32_t sender, const std::string& reason) {
  // `kind` keeps its default, kRefused.
  ServedMessage served;
  served.peer_pid = sender;
  served.detail = reason;
  report_(served);
}

}  // namespace host
