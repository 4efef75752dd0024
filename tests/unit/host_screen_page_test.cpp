// The saved page of a screen, read back as a browser lays it out and held
// against the record it came from.
#include <gtest/gtest.h>

#include "host/screen_page.h"
#include "host/screen_text.h"
#include "tests/support/screen_page_reader.h"

namespace {

using testing_support::ScreenPage;

// 5 x 3 in five colour pairs, with the characters HTML gives a meaning to, a
// C0 and a C1 control, a unit a terminal draws two columns wide and a cell
// never written.
host::ReceivedScreen varied_screen(std::uint32_t cursor_x, std::uint32_t cursor_y) {
  host::ReceivedScreen s;
  s.width = 5;
  s.height = 3;
  s.cursor_x = cursor_x;
  s.cursor_y = cursor_y;
  s.attributes = 0x1E;
  s.length = 30;
  s.cells = {{u'S', 0x07},  {u'=', 0x07},      {u'<', 0x1E}, {u'&', 0x1E},      {u'>', 0x1E},
             {0x9B, 0x4C},  {0x1B, 0x4C},      {0, 0xF0},    {u'\u4E00', 0x2A}, {u'"', 0x2A},
             {u'7', 0x107}, {u'\u0416', 0x07}, {u' ', 0x07}, {u' ', 0x07},      {u'x', 0x1E}};
  return s;
}

TEST(HostScreenPageTest, ThePageShowsEveryCellInItsConsoleColoursAndMarksTheCursor) {
  struct Colours {
    const char* foreground;
    const char* background;
  };
  const std::map<unsigned, Colours> console = {
      {0x07, {"#c0c0c0", "#000000"}},  // grey on black
      {0x1E, {"#ffff00", "#000080"}},  // yellow on blue
      {0x4C, {"#ff0000", "#800000"}},  // bright red on red
      {0xF0, {"#000000", "#ffffff"}},  // black on white
      {0x2A, {"#00ff00", "#008000"}},  // bright green on green
  };
  const std::pair<std::uint32_t, std::uint32_t> cursors[] = {
      {0, 0}, {2, 1}, {4, 2}, {4, 0}, {0, 2}};
  for (const auto& [cx, cy] : cursors) {
    SCOPED_TRACE(testing::Message() << "cursor " << cx << "," << cy);
    const host::ReceivedScreen s = varied_screen(cx, cy);
    ScreenPage page;
    std::string error;
    ASSERT_TRUE(testing_support::read_screen_page(host::html_page(s, 42), page, error)) << error;
    ASSERT_EQ(page.rows.size(), s.height);
    for (std::uint32_t y = 0; y < s.height; ++y) {
      ASSERT_EQ(page.rows[y].size(), s.width) << "row " << y;
      for (std::uint32_t x = 0; x < s.width; ++x) {
        const auto& cell = page.rows[y][x];
        const unsigned colours = s.at(x, y).attributes & 0xFF;
        EXPECT_EQ(cell.glyph, host::shown_glyph(s.at(x, y).character)) << x << "," << y;
        EXPECT_EQ(cell.colours, colours) << x << "," << y;
        EXPECT_EQ(cell.foreground, console.at(colours).foreground) << x << "," << y;
        EXPECT_EQ(cell.background, console.at(colours).background) << x << "," << y;
      }
    }
    EXPECT_EQ(page.cursor_x, static_cast<int>(cx));
    EXPECT_EQ(page.cursor_y, static_cast<int>(cy));
  }
}

// Readable anywhere as it is: nothing to run, nothing to fetch, no control
// code in the text.
TEST(HostScreenPageTest, ThePageIsSelfContained) {
  const std::string page = host::html_page(varied_screen(1, 1), 42);
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  for (const unsigned char c : page) EXPECT_TRUE(c >= 0x20 || c == '\n') << static_cast<int>(c);
  EXPECT_EQ(page.find("\xC2\x9B"), std::string::npos);
  EXPECT_NE(page.find("Run 42: 5 x 3 cells, cursor at column 1, row 1"), std::string::npos);
}

}  // namespace
