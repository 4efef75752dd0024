// The host's log: one line per message, on standard error, so that a host
// started in the terminal of a run does not write into its dialogue, and
// none at all when the user asks for quiet.
#pragma once

#include <string>

#include "host/screen_taker.h"

namespace host {

// The line for one message; `taken`: the screens saved so far.
std::string log_line(const ServedMessage& served, int taken);

class HostLog {
 public:
  explicit HostLog(bool quiet) : quiet_(quiet) {}
  void write(const std::string& line) const;

 private:
  bool quiet_;
};

}  // namespace host
