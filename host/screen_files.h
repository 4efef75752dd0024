// Saves each received screen as <directory>/<prefix>-<n>.txt (plain text),
// .ansi (with colours), .html (a page showing it) and .info (the record's
// fields). The .info file is written last, and each file appears under its
// name only when complete, so a script can wait for it.
//
// A screen is first kept as it came, as <prefix>-<n>.cells (the console record
// and its cells), written over room allocated before the screen was claimed;
// the four files are made from it, and it goes once they are all written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_message.h"

namespace host {

// One of a screen's files: its extension and its contents.
struct ScreenFile {
  std::string extension;
  std::string contents;
};

// The four files of a screen from process `pid`, the .info one last.
std::vector<ScreenFile> screen_files(const ReceivedScreen& screen, unsigned pid);

// Writes them as `base` with each extension; false with the reason in
// `error` at the first that cannot be written (those before it stay).
bool write_screen_files(const std::string& base, const std::vector<ScreenFile>& files,
                        std::string& error);

// The console record and its cells in the delivery's own layout.
std::string delivered_records(const ReceivedScreen& screen);

// The room a host keeps before it claims a screen: the largest delivery it
// takes, so that any screen it claims can be kept as it came.
inline constexpr std::uint64_t kScreenRoomBytes = platform::kMaxScreenRecordsSize;

// Puts `contents` at `path` by writing them over the allocated file `room`
// (which is then gone), so that they take no new room; false with the reason
// in `error` (the room may be gone then too).
bool write_into_room(const std::string& room, const std::string& path, const std::string& contents,
                     std::string& error);

}  // namespace host
