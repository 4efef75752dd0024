// The screen the hand-off's unit tests offer, on Linux from the in-memory
// console and on Windows from a console buffer of the test's own: 12 x 4
// cells in grey on black, "Summa = 7" on row 1, the cursor at (5, 2). Only
// headers, so that the Windows tests include it as well.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/screen_message.h"

namespace testing_support {

// An address as the hand-off's 32-bit parameters carry it.
inline std::uint32_t address32(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

inline constexpr int kOfferedWidth = 12;
inline constexpr int kOfferedHeight = 4;
inline constexpr std::uint16_t kOfferedAttributes = 0x07;
inline constexpr int kOfferedCursorX = 5;
inline constexpr int kOfferedCursorY = 2;
inline constexpr int kOfferedTextRow = 1;
inline constexpr char16_t kOfferedText[] = u"Summa = 7";

// The screen as a host received it, against what was offered; `cells_address` is
// the run's own address of the cells.
inline void expect_offered_screen(const host::ReceivedScreen& screen, std::uint32_t cells_address) {
  EXPECT_EQ(screen.width, static_cast<std::uint32_t>(kOfferedWidth));
  EXPECT_EQ(screen.height, static_cast<std::uint32_t>(kOfferedHeight));
  EXPECT_EQ(screen.cursor_x, static_cast<std::uint32_t>(kOfferedCursorX));
  EXPECT_EQ(screen.cursor_y, static_cast<std::uint32_t>(kOfferedCursorY));
  EXPECT_EQ(screen.attributes, kOfferedAttributes);
  EXPECT_EQ(screen.length, 2 * kOfferedWidth * kOfferedHeight);
  EXPECT_EQ(screen.cells_address, cells_address);
  if (screen.cells.size() != static_cast<std::size_t>(kOfferedWidth * kOfferedHeight)) {
    ADD_FAILURE() << "the cells are " << screen.cells.size();
    return;
  }
  std::u16string row;
  for (int x = 0; x < kOfferedWidth; ++x) row += screen.at(x, kOfferedTextRow).character;
  std::u16string expected = kOfferedText;
  expected.resize(kOfferedWidth, u' ');
  EXPECT_EQ(row, expected);
  EXPECT_EQ(screen.at(0, kOfferedTextRow).attributes, kOfferedAttributes);
}

}  // namespace testing_support
