#include "platform/terminal/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::CharInfo;
using platform::Coord;
using platform::ScreenBuffer;
using platform::SmallRect;

std::string row(const ScreenBuffer& s, int y) {
  std::string out;
  for (int x = 0; x < s.size().x; ++x) out.push_back(static_cast<char>(s.at(x, y).character));
  return out;
}

void put(ScreenBuffer& s, int y, const std::u16string& text) {
  s.write_characters(text.data(), static_cast<std::uint32_t>(text.size()),
                     Coord{0, static_cast<std::int16_t>(y)});
}

TEST(ScreenBuffer, StoresContinueOnTheNextRowAndStopAtTheEnd) {
  ScreenBuffer s({4, 2}, 0x07);
  const std::u16string text = u"abcdefghij";
  EXPECT_EQ(s.write_characters(text.data(), 10, {2, 0}), 6u);
  EXPECT_EQ(row(s, 0), "  ab");
  EXPECT_EQ(row(s, 1), "cdef");
  EXPECT_EQ(s.cursor(), (Coord{0, 0}));
}

TEST(ScreenBuffer, ScrollMovesTheRectangleAndFillsWhatItUncoversInsideTheClip) {
  ScreenBuffer s({3, 3}, 0x07);
  put(s, 0, u"abc");
  put(s, 1, u"def");
  put(s, 2, u"ghi");
  const SmallRect source{0, 1, 2, 2};
  const SmallRect clip{0, 0, 1, 2};  // the right column stays as it is
  ASSERT_TRUE(s.scroll(source, &clip, {0, 0}, CharInfo{u'.', 0x1F}));
  EXPECT_EQ(row(s, 0), "dec");
  EXPECT_EQ(row(s, 1), "ghf");
  EXPECT_EQ(row(s, 2), "..i");
  EXPECT_EQ(s.at(0, 2).attributes, 0x1F);
  EXPECT_EQ(s.take_pending_scrolls(), 0);
}

TEST(ScreenBuffer, AWholeBufferScrollIsRecordedForTheRenderer) {
  ScreenBuffer s({3, 3}, 0x07);
  put(s, 2, u"xyz");
  ASSERT_TRUE(s.scroll({0, 1, 2, 2}, nullptr, {0, 0}, CharInfo{u' ', 0x07}));
  EXPECT_EQ(row(s, 1), "xyz");
  EXPECT_EQ(s.take_pending_scrolls(), 1);
  EXPECT_EQ(s.take_pending_scrolls(), 0);
}

TEST(ScreenBuffer, TextAtTheCursorHandlesControlsWrapsAndScrolls) {
  ScreenBuffer s({4, 2}, 0x07);
  const std::u16string text = u"ab\bX\r\nline\a2";
  s.write_text(text.data(), static_cast<std::uint32_t>(text.size()));
  // "line" fills row 1 and wraps; the wrap on the last row scrolls.
  EXPECT_EQ(row(s, 0), "line");
  EXPECT_EQ(row(s, 1), "2   ");
  EXPECT_EQ(s.cursor(), (Coord{1, 1}));
  EXPECT_EQ(s.take_pending_scrolls(), 1);
}

TEST(ScreenBuffer, ReadCopiesARegionIntoTheCallersGrid) {
  ScreenBuffer s({3, 2}, 0x07);
  put(s, 1, u"uvw");
  CharInfo grid[3];
  SmallRect region{0, 1, 2, 1};
  ASSERT_TRUE(s.read(grid, {3, 1}, {0, 0}, region));
  EXPECT_EQ(grid[2].character, u'w');
  EXPECT_EQ(region, (SmallRect{0, 1, 2, 1}));
}

}  // namespace

namespace {

std::string damaged_columns(const ScreenBuffer& s, int y) {
  const ScreenBuffer::DamagedSpan& span = s.damage(y);
  return span.empty() ? "-" : std::to_string(span.first) + ".." + std::to_string(span.last);
}

TEST(ScreenBuffer, StoresAreDamageEvenWhenTheyChangeNothing) {
  ScreenBuffer s({5, 3}, 0x07);
  EXPECT_EQ(damaged_columns(s, 0), "-");
  s.fill_character(u' ', 7, {3, 0});  // blanks over blanks, across the row end
  const std::uint16_t attribute = 0x07;
  s.write_attributes(&attribute, 1, {1, 2});  // the attribute the cell had
  EXPECT_EQ(damaged_columns(s, 0), "3..4");
  EXPECT_EQ(damaged_columns(s, 1), "0..4");
  EXPECT_EQ(damaged_columns(s, 2), "1..1");
  s.clear_damage();
  EXPECT_EQ(damaged_columns(s, 1), "-");
}

TEST(ScreenBuffer, DamageMovesWithTheRowsOfAWholeBufferScroll) {
  ScreenBuffer s({4, 3}, 0x07);
  s.set_cursor({0, 2});
  const std::u16string text = u"ab\r\n";
  s.write_text(text.data(), static_cast<std::uint32_t>(text.size()));
  EXPECT_EQ(s.take_pending_scrolls(), 1);
  EXPECT_EQ(damaged_columns(s, 1), "0..1");  // "ab", one row up
  EXPECT_EQ(damaged_columns(s, 2), "0..3");  // the new blank row
  EXPECT_EQ(damaged_columns(s, 0), "-");
}

TEST(ScreenBuffer, APartialScrollDamagesWhatItMovesAndUncovers) {
  ScreenBuffer s({6, 4}, 0x07);
  const SmallRect source{1, 2, 3, 3};
  ASSERT_TRUE(s.scroll(source, nullptr, {1, 1}, CharInfo{u' ', 0x07}));
  EXPECT_EQ(s.take_pending_scrolls(), 0);
  EXPECT_EQ(damaged_columns(s, 0), "-");
  EXPECT_EQ(damaged_columns(s, 1), "1..3");
  EXPECT_EQ(damaged_columns(s, 3), "1..3");
}

}  // namespace
