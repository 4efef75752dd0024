// The window written out as plain text: which text goes out at which step,
// for the steps a console's dialogue is made of.
#include "platform/terminal/plain_text_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/screen_buffer.h"

namespace {

using platform::Coord;
using platform::PlainTextRenderer;
using platform::ScreenBuffer;

// A buffer as the console makes it for plain text, and what its renderer
// has written.
struct Rig {
  Rig(int cols, int rows)
      : screen({static_cast<std::int16_t>(cols), static_cast<std::int16_t>(rows)}, 0x07),
        renderer([this](std::string_view text) { written += text; }) {
    screen.keep_scrolled_off_rows();
  }

  // Text at the buffer's own cursor, as a console prints it.
  void print(std::u16string_view text) {
    screen.write_text(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  void cursor(int x, int y) {
    screen.set_cursor(Coord{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  // What the steps since the last call wrote.
  std::string taken() { return std::exchange(written, {}); }

  ScreenBuffer screen;
  PlainTextRenderer renderer;
  std::string written;
};

TEST(PlainTextRenderer, WritesEachRowOnceTheCursorHasLeftIt) {
  Rig r(20, 5);
  r.print(u"Name? ");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "");  // the row is still the cursor's
  r.renderer.present_before_input(r.screen);
  EXPECT_EQ(r.taken(), "Name? ");  // the prompt stands before the wait
  r.print(u"12");
  r.renderer.present(r.screen);
  // Backspace over the 2, then 3: the row as it stands when left.
  r.cursor(7, 0);
  r.print(u" ");
  r.cursor(7, 0);
  r.print(u"3");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "");
  r.print(u"\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "13\n");
  r.print(u"\r\n\r\nend\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "\n\nend\n");  // empty rows are empty lines
}

TEST(PlainTextRenderer, RowsScrolledOffBeforeAPresentAreWrittenAsTheyLeft) {
  Rig r(10, 3);
  r.print(u"a\nb\nc\nd\ne\nf\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "a\nb\nc\nd\ne\nf\n");
  r.print(u"g\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "g\n");
}

TEST(PlainTextRenderer, ARowFilledToItsEdgeRunsOnIntoTheNext) {
  Rig r(10, 3);
  r.print(u"0123456789abc\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "0123456789abc\n");
  // Exactly a row, then a line end: the console shows an empty row after
  // it, and the text stays one line.
  r.print(u"0123456789\r\nx\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "0123456789\nx\n");
}

TEST(PlainTextRenderer, ACursorMovedUpEndsTheLineAndStartsAfresh) {
  Rig r(20, 5);
  r.print(u"one\r\ntwo");
  r.renderer.present_before_input(r.screen);
  EXPECT_EQ(r.taken(), "one\ntwo");
  // The window cleared: nothing of its own, but the line written so far ends.
  const std::u16string blank(100, u' ');
  r.screen.write_characters(blank.data(), 100, Coord{0, 0});
  r.cursor(0, 0);
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "\n");
  r.print(u"\r\n  three\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "\n  three\n");
}

// The device showed the typed line and its end itself: neither the echo nor
// its line end goes out again, also where the echo wrapped.
TEST(PlainTextRenderer, ALineTheDeviceShowedIsNotWrittenAgain) {
  for (const std::u16string typed : {u"42", u"0123456789012"}) {
    SCOPED_TRACE(typed.size());
    Rig r(10, 5);
    r.print(u"? ");
    r.renderer.present_before_input(r.screen);
    EXPECT_EQ(r.taken(), "? ");
    r.renderer.typed_line_taken();
    r.print(typed);
    r.renderer.present(r.screen);
    r.renderer.typed_line_ended(r.screen);
    r.print(u"\r\n");
    r.renderer.present(r.screen);
    r.print(u"next? ");
    r.renderer.present_before_input(r.screen);
    EXPECT_EQ(r.taken(), "next? ");
  }
}

// Input that ended in the middle of a typed line: the device shows what was
// typed, and the output goes on behind it.
TEST(PlainTextRenderer, ALineTheDeviceShowedWithoutItsEndIsFollowedAtOnce) {
  Rig r(20, 5);
  r.print(u"? ");
  r.renderer.present_before_input(r.screen);
  r.renderer.typed_line_taken();
  r.print(u"4");
  r.renderer.present(r.screen);
  r.renderer.present_before_input(r.screen);
  r.print(u"Stop\r\n");
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "? Stop\n");
}

TEST(PlainTextRenderer, TheWayOutEndsTheLastLineOnce) {
  Rig r(20, 5);
  r.print(u"Bye");
  r.renderer.present(r.screen);
  r.renderer.finish(r.screen);
  EXPECT_EQ(r.taken(), "Bye\n");
  r.renderer.finish(r.screen);
  EXPECT_EQ(r.taken(), "");
  // Nothing on the line: nothing to end.
  Rig empty(20, 5);
  empty.print(u"done\r\n");
  empty.renderer.present(empty.screen);
  empty.renderer.finish(empty.screen);
  EXPECT_EQ(empty.taken(), "done\n");
}

TEST(PlainTextRenderer, NoCellIsWrittenAsAControl) {
  Rig r(20, 5);
  const char16_t cells[] = {u'a', 0x1B, u'[', 0x07, 0xD800, u'b'};
  r.screen.write_characters(cells, 6, Coord{0, 0});
  r.cursor(0, 1);
  r.renderer.present(r.screen);
  EXPECT_EQ(r.taken(), "a\u241B[\u2407\uFFFDb\n");
}

}  // namespace
