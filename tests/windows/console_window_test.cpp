// The console layer's window on a real Windows console: its cells, its
// cursor, its wrapping and its scrolling are the console's own calls, and
// what they leave in the screen buffer is read back from it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/crt.h"
#include "console/text_channel.h"
#include "console/text_output.h"
#include "platform/console_api.h"
#include "tests/windows/test_screen.h"

namespace {

using platform::Coord;
using testing_support::TestScreen;

// OUTPUT bound to the console driver on a screen buffer of its own.
class WindowsConsoleWindow : public ::testing::Test {
 protected:
  WindowsConsoleWindow() : screen_(12, 4) {}

  void SetUp() override {
    saved_output_ = platform::get_std_handle(platform::StdHandle::kOutput);
    platform::set_std_handle(platform::StdHandle::kOutput, screen_.handle());
    console::CRTINITWINDOW();
    console::ASSIGNCRT(console::OUTPUT);
    console::REWRITE(console::OUTPUT);
    console::OUTPUT.HANDLE = screen_.handle();
  }

  void TearDown() override {
    platform::set_std_handle(platform::StdHandle::kOutput, saved_output_);
  }

  Coord cursor() const {
    platform::ScreenBufferInfo info;
    EXPECT_TRUE(platform::get_console_screen_buffer_info(screen_.handle(), info));
    return info.cursor_position;
  }

  TestScreen screen_;
  platform::Handle saved_output_ = platform::kInvalidHandle;
};

TEST_F(WindowsConsoleWindow, TheWindowIsTheVisibleRectangleOfTheBuffer) {
  EXPECT_EQ(console::WINDMINX, 1u);
  EXPECT_EQ(console::WINDMINY, 1u);
  EXPECT_EQ(console::WINDMAXX, 12u);
  EXPECT_EQ(console::WINDMAXY, 4u);
  EXPECT_EQ(console::TEXTATTR, TestScreen::kStartAttributes);
}

TEST_F(WindowsConsoleWindow, TextWrapsAtTheRightEdgeAndTheCursorFollowsIt) {
  console::CLRSCR();
  console::WRITETEXT(console::OUTPUT, "abcdefghijklmn");
  console::WRITEEND(console::OUTPUT);
  EXPECT_EQ(screen_.row_text(0), "abcdefghijkl");
  EXPECT_EQ(screen_.row_text(1), "mn          ");
  EXPECT_EQ(cursor(), (Coord{2, 1}));
  // Exactly a row's width leaves the cursor at the start of the next row.
  console::WRITELNEND(console::OUTPUT);
  console::WRITETEXT(console::OUTPUT, "123456789012");
  console::WRITEEND(console::OUTPUT);
  EXPECT_EQ(cursor(), (Coord{0, 3}));
}

TEST_F(WindowsConsoleWindow, TheBottomRightCellScrollsTheWindowAtOnce) {
  console::CLRSCR();
  console::WRITETEXT(console::OUTPUT, "one");
  console::WRITELNEND(console::OUTPUT);
  console::WRITETEXT(console::OUTPUT, "two");
  console::WRITELNEND(console::OUTPUT);
  console::WRITETEXT(console::OUTPUT, "three");
  console::WRITELNEND(console::OUTPUT);
  console::WRITETEXT(console::OUTPUT, "fourfourfour");
  console::WRITEEND(console::OUTPUT);
  EXPECT_EQ(screen_.row_text(0), "two         ");
  EXPECT_EQ(screen_.row_text(1), "three       ");
  EXPECT_EQ(screen_.row_text(2), "fourfourfour");
  EXPECT_EQ(screen_.row_text(3), "            ");
  EXPECT_EQ(cursor(), (Coord{0, 3}));
}

TEST_F(WindowsConsoleWindow, ControlCodesMoveTheCursorAndOthersAreStoredAsCells) {
  console::CLRSCR();
  const char text[] = {'a', 'b', 8, 8, 8, 'c', 10, 'd', 7, 9, 13, 'e', 27};
  console::WRITECHARARRAY(0, console::OUTPUT, text, sizeof text, false);
  console::WRITEEND(console::OUTPUT);
  // Backspace stops at the left edge and erases nothing; the line feed keeps
  // the column; the bell stores nothing; Tab and Esc are stored.
  EXPECT_EQ(screen_.row_text(0), "cb          ");
  EXPECT_EQ(screen_.cell(0, 1).character, u'e');
  EXPECT_EQ(screen_.cell(1, 1).character, u'\x1b') << "stored over the d";
  EXPECT_EQ(screen_.cell(2, 1).character, u'\t');
  EXPECT_EQ(screen_.cell(3, 1).character, u' ');
  EXPECT_EQ(cursor(), (Coord{2, 1}));
}

}  // namespace
