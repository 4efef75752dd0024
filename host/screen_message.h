// The payload of a screen delivery as a host receives it: the 28-byte console
// record, then its cells. It comes from another process, so every field is
// checked before anything is sized or indexed from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handoff_protocol.h"

namespace host {

inline constexpr std::size_t kConsoleRecordSize = platform::kConsoleRecordSize;
// A console buffer's sides are 16-bit signed cell coordinates.
inline constexpr std::uint32_t kMaxScreenSide = 32767;

struct Cell {
  char16_t character = 0;
  std::uint16_t attributes = 0;
};

struct ReceivedScreen {
  std::uint32_t cursor_x = 0;
  std::uint32_t cursor_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t attributes = 0;
  std::int32_t length = 0;          // 16-bit units of cells: 2 x width x height
  std::uint32_t cells_address = 0;  // the sender's own address of the cells: not usable here
  std::vector<Cell> cells;          // row by row

  const Cell& at(std::uint32_t x, std::uint32_t y) const { return cells[y * width + x]; }
};

// False, with the reason in `error`, unless the payload is one well-formed
// record with exactly the cells it announces.
bool parse_screen_message(const std::uint8_t* data, std::size_t size, ReceivedScreen& screen,
                          std::string& error);

}  // namespace host
