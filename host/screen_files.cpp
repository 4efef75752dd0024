/*
 * Turns a received screen into files in two ways. screen_files builds four texts in memory and
 * write_screen_files puts them on disk, while delivered_records and write_into_room keep the raw
 * delivery in space allocated beforehand. Both ways write under a ".part" name and rename at the
 * end, so a reader never finds a half-written file under the final name.
 */
#include "host/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/screen_page.h"
#include "host/screen_text.h"
#include "platform/little_endian.h"

namespace host {
namespace {

bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
  const std::string partial = path + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) {
    error = partial + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after a
  // successful fwrite. The rename below runs only when both succeeded.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::vector<ScreenFile> screen_files(const ReceivedScreen& screen, unsigned pid) {
  return {{".txt", plain_text(screen)},
          {".ansi", ansi_text(screen)},
          {".html", html_page(screen, pid)},
          {".info", record_text(screen, pid)}};
}

bool write_screen_files(const std::string& base, const std::vector<ScreenFile>& files,
                        std::string& error) {
  // A repeated call after a failure starts again at the first file and replaces those already
  // written.
  for (const ScreenFile& file : files)
    if (!write_whole_file(base + file.extension, file.contents, error)) return false;
  return true;
}

std::string delivered_records(const ReceivedScreen& screen) {
  // 28 bytes and 4 per cell: an 80 by 25 screen gives 8028. The zero fill matters, since bytes 18
  // and 19 are not stored below and parse_screen_message refuses a record where they are not zero.
  std::string bytes(kConsoleRecordSize + 4 * screen.cells.size(), '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
  platform::store_le32(out + 0, screen.cursor_x);
  platform::store_le32(out + 4, screen.cursor_y);
  platform::store_le32(out + 8, screen.width);
  platform::store_le32(out + 12, screen.height);
  platform::store_le16(out + 16, screen.attributes);
  platform::store_le32(out + 20, static_cast<std::uint32_t>(screen.length));
  platform::store_le32(out + 24, screen.cells_address);
  std::uint8_t* cell = out + kConsoleRecordSize;
  for (const Cell& c : screen.cells) {
    platform::store_le16(cell, static_cast<std::uint16_t>(c.character));
    platform::store_le16(cell + 2, c.attributes);
    cell += 4;
  }
  return bytes;
}

bool write_into_room(const std::string& room, const std::string& path, const std::string& contents,
                     std::string& error) {
  const std::string partial = path + ".part";
  std::error_code failure;
  std::filesystem::rename(room, partial, failure);
  if (failure) {
    error = room + ": " + failure.message();
    return false;
  }
  // Opened for update: the allocated bytes are written over, not given back.
  std::FILE* f = std::fopen(partial.c_str(), "r+b");
  bool done = f && std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  if (f && std::fclose(f) != 0) done = false;
  if (!done) error = partial + ": " + std::strerror(errno);
  if (done) {
    // The room is as large as the largest delivery, so the unused tail is cut off before the
    // rename; otherwise the file would end in bytes that are not part of the screen.
    std::filesystem::resize_file(partial, contents.size(), failure);
    if (!failure) std::filesystem::rename(partial, path, failure);
    if (failure) error = path + ": " + failure.message();
    done = !failure;
  }
  // The outcome of the removal lands in `failure` and is dropped, so `error` keeps the first
  // reason.
  if (!done) std::filesystem::remove(partial, failure);
  return done;
}

}  // namespace host
