/*
 * Words each served message as one log line and prints it to standard error. log_line only builds
 * the text and HostLog::write decides whether it appears, so quiet is tested in one place.
 */
#include "host/host_log.h"

#include <cstdio>

namespace host {

std::string log_line(const ServedMessage& served, int taken) {
  using Kind = ServedMessage::Kind;
  const platform::HostQuery& q = served.query;
  char text[160];
  switch (served.kind) {
    case Kind::kQuery:
      std::snprintf(text, sizeof text, "query 0x%x first=%u second=0x%08x from=%u %s", q.message,
                    q.first, q.second, served.peer_pid, served.claimed ? "claimed" : "passed");
      return served.detail.empty() ? text : text + (": " + served.detail);
    case Kind::kScreen:
      if (served.claimed) {
        // `taken` already counts this screen, since the file sink raises its count before take
        // returns: the first one saved logs as screen 1.
        std::snprintf(text, sizeof text, "screen %d from=%u saved ", taken, served.peer_pid);
      } else {
        std::snprintf(text, sizeof text, "screen from=%u not kept: ", served.peer_pid);
      }
      return text + served.detail;
    case Kind::kRefused:
      std::snprintf(text, sizeof text, "refused from=%u: ", served.peer_pid);
      return text + served.detail;
  }
  return "";
}

void HostLog::write(const std::string& line) const {
  if (quiet_) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace host
