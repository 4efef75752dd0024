/*
 * Writes text through the console output calls and checks the cells, attributes and cursor it
 * leaves in a console held in memory. Each fixture builds its memory console before it opens the
 * channels; the last test attaches no console at all. The write calls only gather text for a
 * channel, and WRITEEND or WRITELNEND brings it to the screen, so the cells are checked after one
 * of these. INOUTRES is shared by the tests, and a pending value there holds back output, so a
 * test that sets it puts it back to 0.
 */
#include "console/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/crt.h"
#include "console/io_result.h"
#include "platform/console_api.h"
#include "platform/linux/console/console_attachment.h"
#include "tests/support/console_channels.h"
#include "tests/support/memory_console.h"

namespace {

using console::OUTPUT;
using Rows = std::vector<std::string>;

// A 6x3 console whose window is the whole buffer.
class TextOutput : public ::testing::Test {
 protected:
  TextOutput() : mc_(6, 3, 0x1E) { testing_support::open_console_channels(); }

  // Width 0 adds no padding, and false means that a NUL does not cut the text short. WRITEEND
  // flushes, so the cells can be checked as soon as this returns.
  void write(const std::string& text) {
    console::WRITECHARARRAY(0, OUTPUT, text.data(), static_cast<std::int32_t>(text.size()), false);
    console::WRITEEND(OUTPUT);
  }
  platform::Coord cursor() { return mc_.screen().cursor(); }

  testing_support::MemoryConsole mc_;
};

TEST_F(TextOutput, AFullRowLeavesTheCursorAtTheStartOfTheNextAndALineEndThenGivesAnEmptyRow) {
  // Six characters fill columns 0 to 5, and the last one already moves the cursor to row 1. The
  // line end then goes from row 1 to row 2, which is why row 1 stays empty.
  write("abcdef");
  EXPECT_EQ(cursor(), (platform::Coord{0, 1}));
  console::WRITELNEND(OUTPUT);
  write("x");
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"abcdef", "", "x"}));
}

TEST_F(TextOutput, TheBottomRightCellScrollsAtOnce) {
  // The two line ends lead to row 2, where five spaces and the Z fill the row. The Z lands in the
  // last cell, so the rows move up by one: "top" is lost and the Z is found on row 1.
  write("top\r\n\r\n     Z");
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"", "     Z", ""}));
  EXPECT_EQ(cursor(), (platform::Coord{0, 2}));
}

TEST_F(TextOutput, ALineFeedOnTheBottomRowScrollsAndKeepsTheColumn) {
  // The last line feed comes without a carriage return at column 3 of row 2. There is no row
  // below, so the text moves up and the cursor stays where it is.
  write("one\r\ntwo\r\nabc\n");
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"two", "abc", ""}));
  EXPECT_EQ(cursor(), (platform::Coord{3, 2}));
}

TEST_F(TextOutput, TextCrossingTheRightEdgeGoesOnInTheSameAttribute) {
  write("1234567");
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"123456", "7", ""}));
  EXPECT_EQ(mc_.screen().at(0, 1).attributes, 0x1E);
  EXPECT_EQ(cursor(), (platform::Coord{1, 1}));
}

TEST_F(TextOutput, BackspaceStopsAtTheLeftEdgeAndErasesNothingAndBellWritesNothing) {
  // The column goes 2, 1, 0 and then stays 0 at the third backspace. Both letters are still there
  // in the row check below.
  write("ab\b\b\b\a");
  EXPECT_EQ(cursor(), (platform::Coord{0, 0}));
  write("\r\nxy\b");
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"ab", "xy", ""}));
  EXPECT_EQ(cursor(), (platform::Coord{1, 1}));
}

TEST_F(TextOutput, ControlCodesOtherThanTheFourAreStoredAsCells) {
  // Each of the four characters takes one cell, so the cursor ends at column 4. A tab that was
  // acted on would have left its cell without the code.
  write(std::string("a\tb\x1b", 4));
  EXPECT_EQ(mc_.screen().at(1, 0).character, u'\t');
  EXPECT_EQ(mc_.screen().at(3, 0).character, u'\x1b');
  EXPECT_EQ(cursor(), (platform::Coord{4, 0}));
}

TEST_F(TextOutput, ALineEndAloneMovesToTheNextRowAndChangesNoCell) {
  write("abcdef\r\nghi");
  // These coordinates count from 1, so this is the second column of the top row. The line end then
  // leads to row 1, which already holds "ghi" and must keep it.
  console::SETSCREENCURSOR(2, 1);
  const Rows before = mc_.rows();
  console::WRITELNEND(OUTPUT);
  EXPECT_EQ(mc_.rows(), before);
  EXPECT_EQ(cursor(), (platform::Coord{0, 1}));
}

TEST_F(TextOutput, AZeroBasedArrayStopsAtItsFirstNul) {
  const char text[] = {'a', 'b', 0, 'c'};
  // The first call stops at the NUL and stores a and b in columns 0 and 1. The second stores all
  // four characters, NUL included, in columns 2 to 5.
  console::WRITECHARARRAY(0, OUTPUT, text, 4, true);
  console::WRITECHARARRAY(0, OUTPUT, text, 4, false);
  console::WRITEEND(OUTPUT);
  EXPECT_EQ(mc_.screen().at(0, 0).character, u'a');
  EXPECT_EQ(mc_.screen().at(2, 0).character, u'a');
  EXPECT_EQ(mc_.screen().at(4, 0).character, 0);
  EXPECT_EQ(mc_.screen().at(5, 0).character, u'c');
}

TEST_F(TextOutput, WidthsPadOnTheLeftAndWidthZeroRunsOn) {
  // "A[" takes two cells, the 7 one, and -5 in width 3 takes three with its leading space, which
  // fills the row of six. "long" is wider than its width of 2 and is not cut.
  console::WRITETEXT(OUTPUT, "A[");
  console::WRITESINT(0, OUTPUT, 7);
  console::WRITESINT(3, OUTPUT, -5);
  console::WRITECHARARRAY(2, OUTPUT, "long", 4, true);
  console::WRITEEND(OUTPUT);
  EXPECT_EQ(mc_.trimmed_rows()[0], "A[7 -5");
  EXPECT_EQ(mc_.trimmed_rows()[1], "long");
}

TEST_F(TextOutput, AStatementLongerThanTheBufferIsWrittenWhole) {
  std::string text(600, 'x');
  // A y at every seventh place drifts against rows of six, so text shifted by one cell or by one
  // row would not compare equal.
  for (std::size_t k = 0; k < text.size(); k += 7) text[k] = 'y';
  write(text);
  // 600 cells fill exactly 100 rows of 6: the last character, stored in the
  // bottom-right cell, scrolls once more, so the last 12 stay above a blank row.
  const Rows rows = mc_.rows();
  EXPECT_EQ(rows[0] + rows[1], text.substr(588, 12));
  EXPECT_EQ(rows[2], "      ");
}

TEST_F(TextOutput, WritingToAChannelThatIsNotOpenForOutputSetsTheIoResult) {
  console::WRITETEXT(console::INPUT, "x");
  EXPECT_EQ(console::INOUTRES, 105);
  // Cleared so that the next 105 can only come from FLUSH.
  console::INOUTRES = 0;
  console::FLUSH(console::INPUT);
  EXPECT_EQ(console::INOUTRES, 105);
  console::INOUTRES = 0;
  console::TEXTREC closed;
  // This record is assigned but never opened, which gives 103; INPUT above is open, though not for
  // output, and gives 105.
  console::ASSIGNTEXT(closed);
  console::WRITESINT(0, closed, 1);
  EXPECT_EQ(console::INOUTRES, 103);
  console::INOUTRES = 0;
  console::FLUSH(closed);
  EXPECT_EQ(console::INOUTRES, 103);
  // Nothing is written while an I/O result is pending, not even a line end.
  console::WRITELNEND(OUTPUT);
  EXPECT_EQ(cursor(), (platform::Coord{0, 0}));
  // The value outlives the test, and the next one could write nothing if it stayed set.
  console::INOUTRES = 0;
}

TEST_F(TextOutput, WithAPendingIoResultEndOfWriteStillFlushesButEndOfLineDoesNothing) {
  console::WRITETEXT(OUTPUT, "ab");
  // The result is set by hand while "ab" is still waiting in the buffer. The line end neither
  // flushes nor moves the cursor; WRITEEND then brings "ab" out, and neither call clears the 106.
  console::INOUTRES = 106;
  console::WRITELNEND(OUTPUT);
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"", "", ""}));
  console::WRITEEND(OUTPUT);
  EXPECT_EQ(mc_.trimmed_rows(), (Rows{"ab", "", ""}));
  EXPECT_EQ(cursor(), (platform::Coord{2, 0}));
  EXPECT_EQ(console::INOUTRES, 106);
  console::INOUTRES = 0;
}

// A window inside a larger buffer: clearing and scrolling stay inside it.
class WindowInsideBuffer : public ::testing::Test {
 protected:
  WindowInsideBuffer() : mc_(8, 5, 0x07) {
    for (int y = 0; y < 5; ++y) {
      const std::u16string fill(8, u'#');
      mc_.screen().write_characters(fill.data(), 8, {0, static_cast<std::int16_t>(y)});
    }
    // Set after the fill, so the background keeps 0x07 and any cell blanked later can be told by
    // its 0x2F.
    mc_.screen().set_attributes(0x2F);
    // Left, top, right and bottom, all inclusive: columns 2 to 5 and rows 1 to 3, a window of 4 by
    // 3.
    mc_.screen().set_window({2, 1, 5, 3});
    testing_support::open_console_channels();
  }
  testing_support::MemoryConsole mc_;
};

TEST_F(WindowInsideBuffer, ClearScreenBlanksTheWindowOnlyAndHomesTheCursor) {
  console::CLRSCR();
  EXPECT_EQ(mc_.rows(), (Rows{"########", "##    ##", "##    ##", "##    ##", "########"}));
  // These two cells lie on either side of the window's left edge: the inner one took the current
  // attribute, the outer one kept its own.
  EXPECT_EQ(mc_.screen().at(2, 1).attributes, 0x2F);
  EXPECT_EQ(mc_.screen().at(1, 1).attributes, 0x07);
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{2, 1}));
}

TEST_F(WindowInsideBuffer, WrappingAndScrollingStayInsideTheWindow) {
  console::CLRSCR();
  // Fourteen characters at four to a row need four rows, and the window has three. The l in the
  // bottom-right cell scrolls "abcd" away, and "mn" goes on in the blank row.
  console::WRITETEXT(OUTPUT, "abcdefghijklmn");
  console::WRITEEND(OUTPUT);
  EXPECT_EQ(mc_.rows(), (Rows{"########", "##efgh##", "##ijkl##", "##mn  ##", "########"}));
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{4, 3}));
}

TEST_F(WindowInsideBuffer, GotoxyCountsFromTheWindowAndIgnoresCellsOutsideIt) {
  // Column 2 + 2 - 1 = 3 and row 1 + 3 - 1 = 3 in buffer coordinates.
  console::GOTOXY(2, 3);
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{3, 3}));
  // One column too far right, one too far left and one row too low for a window of 4 by 3; each
  // call leaves the cursor alone.
  console::GOTOXY(5, 1);
  console::GOTOXY(0, 1);
  console::GOTOXY(1, 4);
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{3, 3}));
}

// A cursor left below the window (a console whose view was scrolled back at
// start-up): the first character lands where the cursor is, the window then
// scrolls, and the next character goes on in the window's bottom row.
TEST_F(WindowInsideBuffer, ARunFromBelowTheWindowScrollsAfterItsFirstCharacter) {
  mc_.screen().set_cursor({3, 4});
  console::WRITETEXT(OUTPUT, "ab");
  console::WRITEEND(OUTPUT);
  // The a stays on row 4 and moves the column on to 4, where the b lands one row higher. The
  // background rows all look alike, so only the blanked row 3 shows the scroll.
  EXPECT_EQ(mc_.rows(), (Rows{"########", "########", "########", "##  b ##", "###a####"}));
  EXPECT_EQ(mc_.screen().cursor(), (platform::Coord{5, 3}));
}

TEST_F(WindowInsideBuffer, RemovingARowMovesTheRowsBelowItUpAndBlanksTheBottomRow) {
  struct Case {
    // Counts from 1 at the top of the window, so row 1 is buffer row 1 here.
    std::uint32_t row;
    Rows screen;
  };
  const Case cases[] = {
      {1, {"########", "##bbbb##", "##cccc##", "##    ##", "########"}},
      {2, {"########", "##aaaa##", "##cccc##", "##    ##", "########"}},
      {3, {"########", "##aaaa##", "##bbbb##", "##    ##", "########"}},
  };
  for (const Case& c : cases) {
    console::CLRSCR();
    console::WRITETEXT(OUTPUT, "aaaabbbbccc");
    console::WRITEEND(OUTPUT);
    // The last cell is stored directly, so that the text does not scroll.
    const char16_t last = u'c';
    mc_.screen().write_characters(&last, 1, {5, 3});
    console::REMOVELINE(c.row);
    EXPECT_EQ(mc_.rows(), c.screen) << "row " << c.row;
    // The row uncovered at the bottom is blanked in the current attribute.
    EXPECT_EQ(mc_.screen().at(3, 3).attributes, 0x2F);
  }
}

TEST(NoConsole, OutputIsLostAndTheCursorReadsAsTheTopLeftCell) {
  platform::attach_console(nullptr, {});
  testing_support::open_console_channels();
  // Without a console the window shrinks to a single cell.
  EXPECT_EQ(console::WINDMAXX, 1u);
  console::WRITETEXT(OUTPUT, "lost");
  console::WRITEEND(OUTPUT);
  // Losing the text is not an I/O error.
  EXPECT_EQ(console::INOUTRES, 0);
  // Starts at 0, so the ones below must come from the call, which counts from 1.
  std::uint32_t x = 0, y = 0;
  console::GETSCREENCURSOR(x, y);
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 1u);
}

}  // namespace
