/*
 * Checks the parser that turns the bytes of a screen delivery into a ReceivedScreen. delivery()
 * builds a consistent message, a 28-byte record followed by four bytes for each cell; one test
 * reads its fields back, the other damages a fresh copy in one way at a time and expects a refusal
 * with an error text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/screen_message.h"
#include "platform/handoff/socket_frames.h"

namespace {

using platform::store_le16;
using platform::store_le32;

// A delivery of a width x height screen, cursor (1, 2), cell k = ('A' + k,
// attribute k).
std::vector<std::uint8_t> delivery(std::uint32_t width, std::uint32_t height) {
  // Widened before the multiplication, so that the product is computed in size_t.
  const std::size_t cells = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> bytes(28 + 4 * cells);
  store_le32(&bytes[0], 1);
  store_le32(&bytes[4], 2);
  store_le32(&bytes[8], width);
  store_le32(&bytes[12], height);
  store_le16(&bytes[16], 0x1F);
  // The length counts two bytes a cell, although a cell takes four here: 3 x 4 cells give 24, with
  // 48 bytes following the record.
  store_le32(&bytes[20], static_cast<std::uint32_t>(2 * cells));
  store_le32(&bytes[24], 0x00abc000);
  for (std::size_t k = 0; k < cells; ++k) {
    store_le16(&bytes[28 + 4 * k], static_cast<std::uint16_t>('A' + k));
    store_le16(&bytes[30 + 4 * k], static_cast<std::uint16_t>(k));
  }
  return bytes;
}

TEST(HostScreenMessageTest, ReadsTheRecordAndItsCells) {
  const auto bytes = delivery(3, 4);
  host::ReceivedScreen screen;
  std::string error;
  ASSERT_TRUE(host::parse_screen_message(bytes.data(), bytes.size(), screen, error)) << error;
  EXPECT_EQ(screen.cursor_x, 1u);
  EXPECT_EQ(screen.cursor_y, 2u);
  EXPECT_EQ(screen.width, 3u);
  EXPECT_EQ(screen.height, 4u);
  EXPECT_EQ(screen.attributes, 0x1F);
  EXPECT_EQ(screen.length, 24);
  EXPECT_EQ(screen.cells_address, 0x00abc000u);
  ASSERT_EQ(screen.cells.size(), 12u);
  // Cells run row by row: (2, 3) is cell 3 * 3 + 2 = 11, and (0, 1) is cell 3, hence 'D'.
  EXPECT_EQ(screen.at(2, 3).character, u'A' + 11);
  EXPECT_EQ(screen.at(2, 3).attributes, 11);
  EXPECT_EQ(screen.at(0, 1).character, u'D');
}

TEST(HostScreenMessageTest, RefusesEveryInconsistentDelivery) {
  using Change = std::function<void(std::vector<std::uint8_t>&)>;
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"shorter than the record", [](auto& b) { b.resize(27); }},
      {"padding set", [](auto& b) { b[18] = 1; }},
      {"zero width", [](auto& b) { store_le32(&b[8], 0); }},
      {"zero height", [](auto& b) { store_le32(&b[12], 0); }},
      {"width beyond a console's", [](auto& b) { store_le32(&b[8], 32768); }},
      {"height beyond a console's", [](auto& b) { store_le32(&b[12], 0x80000000u); }},
      {"length not twice the cells", [](auto& b) { store_le32(&b[20], 12); }},
      {"negative length", [](auto& b) { store_le32(&b[20], 0xFFFFFFE8u); }},
      {"a cell missing", [](auto& b) { b.resize(b.size() - 4); }},
      {"a byte too many", [](auto& b) { b.push_back(0); }},
      {"cursor right of the screen", [](auto& b) { store_le32(&b[0], 3); }},
      {"cursor below the screen", [](auto& b) { store_le32(&b[4], 4); }},
      {"size and length agree but the cells do not come",
       [](auto& b) {
         // 30000 * 30000 is 900000000 cells, and twice that still fits a signed 32-bit length. The
         // fields therefore agree, and only the 12 cells really present give the message away.
         store_le32(&b[8], 30000);
         store_le32(&b[12], 30000);
         store_le32(&b[20], 1800000000u);
       }},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, so that one change never carries over into the next.
    auto bytes = delivery(3, 4);
    c.change(bytes);
    host::ReceivedScreen screen;
    std::string error;
    EXPECT_FALSE(host::parse_screen_message(bytes.data(), bytes.size(), screen, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
