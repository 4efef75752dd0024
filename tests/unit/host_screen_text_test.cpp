#include <gtest/gtest.h>

#include "host/screen_text.h"

namespace {

// 4 x 2: "Ab" in light grey on black then two blank cells, and a row with a
// Cyrillic letter, a control character and a never-written cell in two colours.
host::ReceivedScreen small_screen() {
  host::ReceivedScreen s;
  s.width = 4;
  s.height = 2;
  s.cursor_x = 2;
  s.cursor_y = 1;
  s.attributes = 0x07;
  s.length = 16;
  s.cells_address = 0x1234;
  s.cells = {{u'A', 0x07},      {u'b', 0x07}, {u' ', 0x07}, {u' ', 0x07},
             {u'\u0416', 0x1E}, {0x01, 0x1E}, {0, 0x4C},    {u'z', 0x4C}};
  return s;
}

// The control character shows as its control picture (U+2401), as the
// program's terminal showed it.
TEST(HostScreenTextTest, PlainTextHasOneLinePerRowWithoutTrailingBlanks) {
  EXPECT_EQ(host::plain_text(small_screen()), "Ab\n\xD0\x96\xE2\x90\x81 z\n");
}

TEST(HostScreenTextTest, AnsiTextSetsTheColoursOfEachRunOfCells) {
  // 0x07: the terminal's own default colours, as the program draws them;
  // 0x1E: yellow (red + green + intensity) on blue; 0x4C: bright red on red.
  EXPECT_EQ(host::ansi_text(small_screen()),
            "\x1b[0mAb  \x1b[0m\n"
            "\x1b[0;93;44m\xD0\x96\xE2\x90\x81\x1b[0;91;41m z\x1b[0m\n");
}

// Typed C1 controls (CSI, OSC ... ST) and units a terminal would not draw in
// one column reach no saved file raw: each is U+FFFD, as on the terminal.
TEST(HostScreenTextTest, NoC1ControlReachesTheFiles) {
  host::ReceivedScreen s;
  s.width = 6;
  s.height = 1;
  s.length = 12;
  s.cells = {{0x9B, 0x07}, {u'1', 0x07}, {0x9D, 0x07}, {0x9C, 0x07}, {0x85, 0x07}, {0x4E00, 0x07}};
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(host::plain_text(s), fffd + "1" + fffd + fffd + fffd + fffd + "\n");
  EXPECT_EQ(host::ansi_text(s), "\x1b[0m" + fffd + "1" + fffd + fffd + fffd + fffd + "\x1b[0m\n");
}

TEST(HostScreenTextTest, TheRecordIsWrittenAsNameValueLines) {
  EXPECT_EQ(host::record_text(small_screen(), 42),
            "pid=42\ncursor_x=2\ncursor_y=1\nwidth=4\nheight=2\nattributes=0x0007\nlength=16\n"
            "tekstas=0x00001234\n");
}

}  // namespace
