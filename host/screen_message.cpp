/*
 * Checks a delivery field by field and then unpacks its cells. Each check relies on those before
 * it, so their order matters, and `screen` is assigned only when all have passed.
 */
#include "host/screen_message.h"

#include "platform/little_endian.h"

namespace host {

bool parse_screen_message(const std::uint8_t* data, std::size_t size, ReceivedScreen& screen,
                          std::string& error) {
  using platform::load_le16;
  using platform::load_le32;
  if (size < kConsoleRecordSize) {
    error = "shorter than the console record";
    return false;
  }
  ReceivedScreen s;
  s.cursor_x = load_le32(data);
  s.cursor_y = load_le32(data + 4);
  s.width = load_le32(data + 8);
  s.height = load_le32(data + 12);
  s.attributes = load_le16(data + 16);
  const std::uint16_t padding = load_le16(data + 18);
  s.length = static_cast<std::int32_t>(load_le32(data + 20));
  s.cells_address = load_le32(data + 24);

  if (padding != 0) {
    error = "padding not zero";
    return false;
  }
  if (s.width == 0 || s.height == 0 || s.width > kMaxScreenSide || s.height > kMaxScreenSide) {
    error = "screen size out of range";
    return false;
  }
  // Widened before multiplying, so the products below are computed in 64 bits. For 80 by 25 there
  // are 2000 cells, `length` must be 4000 and 8000 cell bytes must follow the record.
  const std::uint64_t cells = static_cast<std::uint64_t>(s.width) * s.height;
  if (s.length < 0 || static_cast<std::uint64_t>(s.length) != 2 * cells) {
    error = "length is not twice the number of cells";
    return false;
  }
  // The subtraction cannot wrap, as `size` was checked first. This match also bounds the resize
  // below by the bytes that really arrived.
  if (size - kConsoleRecordSize != 4 * cells) {
    error = "cell bytes do not match the length";
    return false;
  }
  // The cursor counts from zero: with a width of 80, column 79 is the last accepted.
  if (s.cursor_x >= s.width || s.cursor_y >= s.height) {
    error = "cursor outside the screen";
    return false;
  }
  s.cells.resize(static_cast<std::size_t>(cells));
  const std::uint8_t* p = data + kConsoleRecordSize;
  for (Cell& c : s.cells) {
    c.character = static_cast<char16_t>(load_le16(p));
    c.attributes = load_le16(p + 2);
    p += 4;
  }
  screen = std::move(s);
  return true;
}

}  // namespace host
