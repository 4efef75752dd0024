/*
 * Drives a grid of character cells held in memory and checks the cells, the cursor and the two
 * records meant for a renderer: the damaged columns of each row and the number of whole-buffer
 * scrolls. Stores at a given position leave the cursor alone, while write_text moves it and may
 * scroll. Damage gathers until clear_damage, and take_pending_scrolls resets the count it returns,
 * so the order of calls matters. The buffers are a few cells wide so that whole rows can be
 * spelled out.
 */
#include "platform/terminal/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace {

using platform::CharInfo;
using platform::Coord;
using platform::ScreenBuffer;
using platform::SmallRect;

// Reads the cells and not any rendered output. The cast to char is enough for the ASCII these
// tests store.
std::string row(const ScreenBuffer& s, int y) {
  std::string out;
  for (int x = 0; x < s.size().x; ++x) out.push_back(static_cast<char>(s.at(x, y).character));
  return out;
}

// Leaves the cursor where it was. Text longer than a row would run on into the next one.
void put(ScreenBuffer& s, int y, const std::u16string& text) {
  s.write_characters(text.data(), static_cast<std::uint32_t>(text.size()),
                     Coord{0, static_cast<std::int16_t>(y)});
}

// From column 2 of row 0 a 4x2 buffer has 8 - 2 = 6 cells left, so "ghij" is dropped and the
// return value counts only what was stored. Nothing scrolls.
TEST(ScreenBuffer, StoresContinueOnTheNextRowAndStopAtTheEnd) {
  ScreenBuffer s({4, 2}, 0x07);
  const std::u16string text = u"abcdefghij";
  EXPECT_EQ(s.write_characters(text.data(), 10, {2, 0}), 6u);
  EXPECT_EQ(row(s, 0), "  ab");
  EXPECT_EQ(row(s, 1), "cdef");
  EXPECT_EQ(s.cursor(), (Coord{0, 0}));
}

// Rectangles include their last row and column. Rows 1 and 2 move up by one, but only columns 0
// and 1 may change: row 0 takes "de" and keeps its "c", and the uncovered row 2 is filled to
// "..i". A clipped move is not a scroll of the whole buffer, so none is counted.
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
  // Moving every row but the first to the top, at full width and with no clip, amounts to
  // scrolling the whole buffer by one row.
  ASSERT_TRUE(s.scroll({0, 1, 2, 2}, nullptr, {0, 0}, CharInfo{u' ', 0x07}));
  EXPECT_EQ(row(s, 1), "xyz");
  EXPECT_EQ(s.take_pending_scrolls(), 1);
  EXPECT_EQ(s.take_pending_scrolls(), 0);
}

TEST(ScreenBuffer, TextAtTheCursorHandlesControlsWrapsAndScrolls) {
  ScreenBuffer s({4, 2}, 0x07);
  // The backspace steps back onto the "b" and X replaces it, giving "aX", a row the later scroll
  // pushes out at the top. The bell takes no cell, so "2" lands in column 0.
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
  // Passed in as the request and checked again after the call: a region that lies wholly inside
  // the buffer comes back unchanged.
  SmallRect region{0, 1, 2, 1};
  ASSERT_TRUE(s.read(grid, {3, 1}, {0, 0}, region));
  EXPECT_EQ(grid[2].character, u'w');
  EXPECT_EQ(region, (SmallRect{0, 1, 2, 1}));
}

}  // namespace

namespace {

std::string damaged_columns(const ScreenBuffer& s, int y) {
  // A row has a single span, and both of its ends are damaged columns.
  const ScreenBuffer::DamagedSpan& span = s.damage(y);
  return span.empty() ? "-" : std::to_string(span.first) + ".." + std::to_string(span.last);
}

// Seven blanks from column 3 of a row of five cover columns 3 to 4, then all of the next row.
// Storing an attribute alone counts as damage too.
TEST(ScreenBuffer, StoresAreDamageEvenWhenTheyChangeNothing) {
  ScreenBuffer s({5, 3}, 0x07);
  EXPECT_EQ(damaged_columns(s, 0), "-");
  s.fill_character(u' ', 7, {3, 0});  // blanks over blanks, across the row end
  s.fill_attribute(0x07, 1, {1, 2});  // the attribute the cell had
  EXPECT_EQ(damaged_columns(s, 0), "3..4");
  EXPECT_EQ(damaged_columns(s, 1), "0..4");
  EXPECT_EQ(damaged_columns(s, 2), "1..1");
  s.clear_damage();
  EXPECT_EQ(damaged_columns(s, 1), "-");
}

// The line feed on the last row scrolls, and the span of "ab" must follow its text from row 2 to
// row 1, or a renderer would redraw the wrong row. Row 0 stays undamaged although its content
// moved, because the scroll count already tells of that move.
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

// Rows 2 and 3 move to rows 1 and 2, in columns 1 to 3 only. Row 1 is damaged as a target and row
// 3 as the part uncovered. The move is narrower than the buffer, so no scroll is counted.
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

namespace {

// Text written at the cursor, one control character at a time: where the
// cursor goes and what the row holds after it. The buffer is 20 columns by 3
// rows, its cursor put at `from` over a row 1 reading "abcdefghijklmnopqrst".
struct ControlCase {
  const char* name;
  Coord from;
  std::u16string text;
  Coord cursor;
  // What the prepared row holds afterwards, wherever a scroll has taken it.
  const char* row1;
  int scrolls = 0;
};

// Without this, GoogleTest would print the raw bytes of the struct for a failed case.
void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenBufferControls : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ScreenBufferControls, MoveTheCursorAndStoreNothingElse) {
  const ControlCase& c = GetParam();
  ScreenBuffer s({20, 3}, 0x07);
  put(s, 1, u"abcdefghijklmnopqrst");
  s.clear_damage();
  ASSERT_TRUE(s.set_cursor(c.from));
  s.write_text(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
  EXPECT_EQ(s.cursor(), c.cursor);
  // One scroll lifts the prepared row from index 1 to index 0.
  EXPECT_EQ(row(s, c.scrolls == 0 ? 1 : 0), c.row1);
  EXPECT_EQ(s.take_pending_scrolls(), c.scrolls);
}

// Tab stops lie 8 columns apart. From column 17 the next would be 24, beyond the last column 19,
// so the cursor goes to the start of the next row. A tab only moves: in "tab then text" the
// letters it passes stay and X replaces the "i" in column 8. In the escape case the hex escape
// ends at "g"; a letter from a to f there would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Controls, ScreenBufferControls,
    ::testing::Values(
        ControlCase{"tab from the left edge", {0, 1}, u"\t", {8, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"tab from just before a stop", {7, 1}, u"\t", {8, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"tab from a stop", {8, 1}, u"\t", {16, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"tab from just after a stop", {9, 1}, u"\t", {16, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"two tabs", {1, 1}, u"\t\t", {16, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"tab past the last stop wraps", {17, 1}, u"\t", {0, 2}, "abcdefghijklmnopqrst"},
        ControlCase{"tab then text", {2, 1}, u"\tX", {9, 1}, "abcdefghXjklmnopqrst"},
        ControlCase{"backspace", {3, 1}, u"\b", {2, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"backspace at the left edge", {0, 1}, u"\b", {0, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"backspace then text", {3, 1}, u"\bX", {3, 1}, "abXdefghijklmnopqrst"},
        ControlCase{"carriage return", {5, 1}, u"\r", {0, 1}, "abcdefghijklmnopqrst"},
        ControlCase{
            "line feed goes to the left edge", {5, 1}, u"\n", {0, 2}, "abcdefghijklmnopqrst"},
        ControlCase{"bell", {5, 1}, u"\a", {5, 1}, "abcdefghijklmnopqrst"},
        ControlCase{"escape is stored", {5, 1}, u"\x1b", {6, 1}, "abcde\x1bghijklmnopqrst"},
        ControlCase{"form feed is stored", {5, 1}, u"\f", {6, 1}, "abcde\fghijklmnopqrst"},
        ControlCase{"vertical tab is stored", {5, 1}, u"\v", {6, 1}, "abcde\vghijklmnopqrst"},
        ControlCase{
            "line feed on the last row scrolls", {3, 2}, u"\n", {0, 2}, "abcdefghijklmnopqrst", 1},
        ControlCase{"tab past the last stop of the last row scrolls",
                    {19, 2},
                    u"\t",
                    {0, 2},
                    "abcdefghijklmnopqrst",
                    1}),
    testing_support::case_name<ControlCase>);

}  // namespace
