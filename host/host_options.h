// The host program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/claim_policy.h"

namespace host {

struct HostOptions {
  std::string out_directory = ".";
  std::string prefix = "screen";
  ClaimMode mode = ClaimMode::kFirstOffer;
  std::optional<std::uint32_t> only_pid;
  int count = 0;         // screens to take; 0: no limit
  double timeout_s = 0;  // 0: none
  bool quiet = false;    // no log, only errors
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

ParseResult parse_host_options(int argc, const char* const* argv, HostOptions& options,
                               std::string& error);

extern const char kHostUsage[];

// "sectorsum-host 1.2.3", the version of the project it was built from.
extern const char kHostVersion[];

}  // namespace host
