// The console calls of the platform layer on a real Windows console: each
// test works on a screen buffer of its own, of a known size, never the one the
// test program writes its results to.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/console_api.h"
#include "tests/windows/test_screen.h"

namespace {

using platform::CharInfo;
using platform::Coord;
using platform::SmallRect;
using testing_support::TestScreen;

TEST(WindowsConsoleCalls, TheCursorGoesWhereItIsSetAndIsReadBack) {
  TestScreen screen(20, 6);
  ASSERT_TRUE(platform::set_console_cursor_position(screen.handle(), Coord{7, 4}));
  platform::ScreenBufferInfo info;
  ASSERT_TRUE(platform::get_console_screen_buffer_info(screen.handle(), info));
  EXPECT_EQ(info.cursor_position, (Coord{7, 4}));
  EXPECT_EQ(info.size, (Coord{20, 6}));
  // Right and bottom are inclusive, so a buffer of 20 by 6 ends at 19 and 5.
  EXPECT_EQ(info.window, (SmallRect{0, 0, 19, 5}));
  // Columns run from 0 to 19, so 20 is the first one outside.
  EXPECT_FALSE(platform::set_console_cursor_position(screen.handle(), Coord{20, 0}))
      << "a cell outside the buffer";
}

// From column 17 of row 1, 25 cells are the 3 left in that row, all 20 of row 2 and the first 2 of
// row 3. Both fills report the full count, although they cross two row ends.
TEST(WindowsConsoleCalls, FillsRunOnAcrossTheRowEndFromTheirFirstCell) {
  TestScreen screen(20, 6);
  std::uint32_t written = 0;
  ASSERT_TRUE(
      platform::fill_console_output_attribute(screen.handle(), 0x1E, 25, Coord{17, 1}, &written));
  EXPECT_EQ(written, 25u);
  ASSERT_TRUE(
      platform::fill_console_output_character(screen.handle(), '#', 25, Coord{17, 1}, &written));
  EXPECT_EQ(written, 25u);
  EXPECT_EQ(screen.row_text(1), std::string(17, ' ') + "###");
  EXPECT_EQ(screen.row_text(2), std::string(20, '#'));
  EXPECT_EQ(screen.row_text(3), "##" + std::string(18, ' '));
  // The cells just before the first and just after the last filled one keep their attributes, so
  // the run is neither early nor too long.
  EXPECT_EQ(screen.cell(16, 1).attributes, TestScreen::kStartAttributes);
  EXPECT_EQ(screen.cell(17, 1).attributes, 0x1E);
  EXPECT_EQ(screen.cell(1, 3).attributes, 0x1E);
  EXPECT_EQ(screen.cell(2, 3).attributes, TestScreen::kStartAttributes);
}

TEST(WindowsConsoleCalls, CellsGoInWithTheirAttributesAlongOneRowWithoutMovingTheCursor) {
  TestScreen screen(20, 6);
  ASSERT_TRUE(platform::set_console_cursor_position(screen.handle(), Coord{0, 5}));
  // Control codes are stored as characters, not acted on.
  const CharInfo cells[] = {
      {u'x', 0x1E}, {u'\t', 0x07}, {u'y', 0x4F}, {u'\x1b', 0x2A}, {u'\r', 0x1E}};
  std::uint32_t written = 0;
  ASSERT_TRUE(platform::write_console_output(screen.handle(), cells, 5, Coord{5, 1}, &written));
  EXPECT_EQ(written, 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(screen.cell(5 + k, 1).character, cells[k].character) << "cell " << k;
    EXPECT_EQ(screen.cell(5 + k, 1).attributes, cells[k].attributes) << "cell " << k;
  }
  EXPECT_EQ(screen.cell(4, 1).attributes, TestScreen::kStartAttributes);
  EXPECT_EQ(screen.cell(10, 1).character, u' ');
  // Past the row's end nothing is stored: the next row keeps its cells.
  ASSERT_TRUE(platform::write_console_output(screen.handle(), cells, 3, Coord{18, 3}, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(screen.row_text(3), std::string(18, ' ') + "x\t");
  EXPECT_EQ(screen.row_text(4), std::string(20, ' '));
  platform::ScreenBufferInfo info;
  ASSERT_TRUE(platform::get_console_screen_buffer_info(screen.handle(), info));
  EXPECT_EQ(info.cursor_position, (Coord{0, 5}));
}

TEST(WindowsConsoleCalls, AScrollMovesTheCellsInsideTheClipAndFillsWhatItUncovers) {
  TestScreen screen(20, 6);
  // Each row is filled with its own letter, a to f, so a cell tells which row it came from.
  for (int y = 0; y < 6; ++y) screen.put(0, y, std::string(20, static_cast<char>('a' + y)));
  // Rows 2 to 4 of columns 5 to 14 move up one row; the clip keeps row 1 and
  // everything outside those columns as it is.
  const SmallRect source{5, 2, 14, 4};
  // The clip equals the source, so it leaves out row 1, the first row of the destination. The d
  // cells of row 3 go to row 2 and the e cells to row 3; the c cells would go to row 1 and are
  // dropped. Row 4 is uncovered and takes the fill.
  const SmallRect clip{5, 2, 14, 4};
  ASSERT_TRUE(platform::scroll_console_screen_buffer(screen.handle(), source, &clip, Coord{5, 1},
                                                     CharInfo{u'.', 0x1F}));
  EXPECT_EQ(screen.row_text(0), std::string(20, 'a'));
  EXPECT_EQ(screen.row_text(1), std::string(20, 'b'));
  EXPECT_EQ(screen.row_text(2), "ccccc" + std::string(10, 'd') + "ccccc");
  EXPECT_EQ(screen.row_text(3), "ddddd" + std::string(10, 'e') + "ddddd");
  EXPECT_EQ(screen.row_text(4), "eeeee" + std::string(10, '.') + "eeeee");
  EXPECT_EQ(screen.row_text(5), std::string(20, 'f'));
  // The fill brings its own attribute only to the uncovered cells; moved cells and those outside
  // the clip keep theirs.
  EXPECT_EQ(screen.cell(5, 4).attributes, 0x1F);
  EXPECT_EQ(screen.cell(4, 4).attributes, TestScreen::kStartAttributes);
  EXPECT_EQ(screen.cell(5, 3).attributes, TestScreen::kStartAttributes);
}

TEST(WindowsConsoleCalls, ReadingCellsBackGivesTheRegionThatWasRead) {
  TestScreen screen(20, 6);
  screen.put(2, 1, "xyz");
  // Four columns by two rows, stored row by row: the cell at column x, row y is at (y - 1) * 4 +
  // (x - 1). The x at column 2 of row 1 is thus grid[1], and grid[4] begins row 2.
  std::vector<CharInfo> grid(4 * 2);
  // Passed in as the region wanted and changed by the call to the region read.
  SmallRect region{1, 1, 4, 2};
  ASSERT_TRUE(platform::read_console_output(screen.handle(), grid.data(), Coord{4, 2}, Coord{0, 0},
                                            region));
  EXPECT_EQ(region, (SmallRect{1, 1, 4, 2}));
  EXPECT_EQ(grid[0].character, u' ');
  EXPECT_EQ(grid[1].character, u'x');
  EXPECT_EQ(grid[3].character, u'z');
  EXPECT_EQ(grid[4].character, u' ');
  // A region that reaches past the buffer is cut to it.
  SmallRect past{16, 4, 23, 9};
  // Room for the whole region asked for, 8 columns by 6 rows, though only columns 16 to 19 and
  // rows 4 and 5 exist.
  std::vector<CharInfo> more(8 * 6);
  ASSERT_TRUE(
      platform::read_console_output(screen.handle(), more.data(), Coord{8, 6}, Coord{0, 0}, past));
  EXPECT_EQ(past, (SmallRect{16, 4, 19, 5}));
}

TEST(WindowsConsoleCalls, WritingAtTheCursorTakesTheConsolesOwnLineHandling) {
  TestScreen screen(20, 6);
  ASSERT_TRUE(platform::set_console_cursor_position(screen.handle(), Coord{0, 0}));
  // Twenty digits fill row 0, "ab" wraps to row 1, and the carriage return and line feed lead to
  // row 2. Unlike the call that stores characters at a given cell, this one acts on control codes
  // and moves the cursor.
  const std::u16string text = u"12345678901234567890ab\r\nc";
  std::uint32_t written = 0;
  ASSERT_TRUE(platform::write_console(screen.handle(), text.data(),
                                      static_cast<std::uint32_t>(text.size()), &written));
  // The count is of units taken, not of cells changed: all 25, the carriage return and line feed
  // included.
  EXPECT_EQ(written, text.size());
  EXPECT_EQ(screen.row_text(0), "12345678901234567890");
  EXPECT_EQ(screen.row_text(1), "ab" + std::string(18, ' '));
  EXPECT_EQ(screen.row_text(2), "c" + std::string(19, ' '));
  platform::ScreenBufferInfo info;
  ASSERT_TRUE(platform::get_console_screen_buffer_info(screen.handle(), info));
  EXPECT_EQ(info.cursor_position, (Coord{1, 2}));
}

// A pipe is a valid handle of another kind, so the calls fail because of what the handle refers to
// and not because it is closed or null.
TEST(WindowsConsoleCalls, EveryConsoleCallFailsOnAHandleThatIsNoConsole) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const auto h = reinterpret_cast<platform::Handle>(write_end);
  platform::ScreenBufferInfo info;
  EXPECT_FALSE(platform::get_console_screen_buffer_info(h, info));
  EXPECT_FALSE(platform::set_console_cursor_position(h, Coord{0, 0}));
  std::uint32_t written = 0;
  const char16_t c = u'x';
  EXPECT_FALSE(platform::write_console(h, &c, 1, &written));
  std::uint32_t count = 0;
  // Input events are asked for on the read end, so that the call is not refused merely for a
  // handle that cannot be read.
  EXPECT_FALSE(platform::get_number_of_console_input_events(
      reinterpret_cast<platform::Handle>(read_end), count));
  CloseHandle(read_end);
  CloseHandle(write_end);
}

}  // namespace
