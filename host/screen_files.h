// Saves each received screen as <directory>/<prefix>-<n>.txt (plain text),
// .ansi (with colours), .html (a page showing it) and .info (the record's
// fields). The .info file is written last, and each file appears under its
// name only when complete, so a script can wait for it.
#pragma once

#include <cstddef>
#include <string>

#include "host/screen_message.h"

namespace host {

// The base path of the saved files (without extension), or "" with the reason
// in `error`.
std::string save_screen(const std::string& directory, const std::string& prefix, int number,
                        const ReceivedScreen& screen, unsigned pid, std::string& error);

// How much a host must be able to write before it takes screens: far more
// than they need (the four files of an 80 x 25 screen take a few KiB).
inline constexpr std::size_t kProbeBytes = 256 * 1024;

// Whether a file of kProbeBytes can be written into `directory` now (named
// for the host `host_pid`, so that hosts sharing the directory try their own,
// and removed again); false with the reason in `error`.
bool can_save_into(const std::string& directory, unsigned host_pid, std::string& error);

}  // namespace host
