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

// How much a host whose save failed must be able to write before it takes
// screens again: more than the files of a screen of the common sizes.
inline constexpr std::size_t kProbeBytes = 256 * 1024;

// Whether a file of kProbeBytes can be written into `directory` now (it is
// removed again); false with the reason in `error`.
bool can_save_into(const std::string& directory, std::string& error);

}  // namespace host
