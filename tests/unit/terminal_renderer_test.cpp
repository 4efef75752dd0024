// The renderer's frames fed into a real terminal emulator: after every
// present the emulator's screen must show the screen buffer, and the bytes
// must be few.
#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cell_glyph.h"
#include "platform/terminal/screen_buffer.h"
#include "tests/support/vterm_screen.h"

namespace {

using platform::CharInfo;
using platform::Coord;
using platform::ScreenBuffer;
using platform::SmallRect;
using platform::TerminalRenderer;
using testing_support::CellColours;
using testing_support::kDefaultColour;
using testing_support::ScreenPos;
using testing_support::VtermScreen;

// A buffer, a renderer and a terminal of the same size, the frames of the
// renderer going into the terminal.
struct Rig {
  // The emulator takes LF as a plain line feed, as a tty without newline
  // translation passes it; `line_feed_returns` stands for the translation.
  Rig(int cols, int rows, std::string earlier_output = "", bool line_feed_returns = false)
      : screen({static_cast<std::int16_t>(cols), static_cast<std::int16_t>(rows)}, 0x07),
        terminal(rows, cols) {
    terminal.feed(earlier_output);
    const ScreenPos at = terminal.cursor();
    renderer = std::make_unique<TerminalRenderer>(
        screen.size(), Coord{static_cast<std::int16_t>(at.col), static_cast<std::int16_t>(at.row)},
        line_feed_returns, [this, line_feed_returns](std::string_view frame) {
          frames.emplace_back(frame);
          std::string on_the_wire;
          for (char c : frame) {
            if (c == '\n' && line_feed_returns) on_the_wire += '\r';
            on_the_wire += c;
          }
          terminal.feed(on_the_wire);
        });
    screen.set_cursor({static_cast<std::int16_t>(at.col), static_cast<std::int16_t>(at.row)});
  }

  // The bytes of this present alone ("" when it wrote nothing).
  std::string present() {
    const std::size_t before = frames.size();
    renderer->present(screen);
    EXPECT_LE(frames.size(), before + 1) << "one write per present";
    return frames.size() > before ? frames.back() : "";
  }

  void text(const std::u16string& s) {
    screen.write_text(s.data(), static_cast<std::uint32_t>(s.size()));
  }

  void store(int x, int y, const std::u16string& s, std::uint16_t attributes) {
    const Coord at{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    const auto n = static_cast<std::uint32_t>(s.size());
    screen.write_characters(s.data(), n, at);
    screen.fill_attribute(attributes, n, at);
  }

  // `s` written from the top-left cell and shown.
  void show_from_top_left(const std::u16string& s) {
    screen.set_cursor({0, 0});
    text(s);
    present();
  }

  // The terminal's window made `cols` x `rows`, as the backend learns it.
  void resize_terminal(int cols, int rows) {
    terminal.resize(rows, cols);
    renderer->redraw_in({static_cast<std::int16_t>(cols), static_cast<std::int16_t>(rows)});
  }

  // A character typed and echoed: stored at the cursor, the cursor after it.
  void echo(char16_t c, std::uint16_t attributes) {
    const Coord at = screen.cursor();
    store(at.x, at.y, std::u16string(1, c), attributes);
    screen.set_cursor({static_cast<std::int16_t>(at.x + 1), at.y});
  }

  ScreenBuffer screen;
  VtermScreen terminal;
  std::unique_ptr<TerminalRenderer> renderer;
  std::vector<std::string> frames;
};

// What the first frame begins with: replace mode, origin mode off, no scroll
// region, auto-wrap on, the default colours; the cursor is then at the top left.
constexpr std::string_view kStartModes = "\x1b[4l\x1b[?6l\x1b[r\x1b[?7h\x1b[0m";

CellColours expected_colours(std::uint16_t attributes) {
  if ((attributes & 0xFF) == 0x07) return CellColours{};
  auto index = [](int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (c & 8); };
  return CellColours{index(attributes & 0x0F), index((attributes >> 4) & 0x0F)};
}

std::string glyph_text(char16_t unit) {
  std::string out;
  platform::append_utf8(out, platform::cell_glyph(unit));
  return out;
}

// Every cell of the terminal shows its buffer cell's glyph in its colours, and
// the cursors agree.
void expect_terminal_shows_buffer(const Rig& rig, const std::string& context) {
  const Coord size = rig.screen.size();
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      const CharInfo& cell = rig.screen.at(x, y);
      const std::string shown = rig.terminal.cell_text(y, x);
      ASSERT_EQ(shown.empty() ? " " : shown, glyph_text(cell.character))
          << context << " at column " << x << ", row " << y;
      ASSERT_EQ(rig.terminal.colours(y, x), expected_colours(cell.attributes))
          << context << " at column " << x << ", row " << y;
    }
  const ScreenPos cursor = rig.terminal.cursor();
  ASSERT_EQ(cursor, (ScreenPos{rig.screen.cursor().y, rig.screen.cursor().x})) << context;
}

// In a terminal of another size than the window: the visible part of the
// window (the terminal's top rows, as many as both have; in a shorter terminal
// the rows around the cursor) shows the buffer, the cursor stands on its cell
// (on the last column when its column is hidden), and whatever lies beyond the
// window is blank.
void expect_terminal_shows_visible_part(const Rig& rig, const std::string& context) {
  const Coord size = rig.screen.size();
  const int rows = rig.terminal.height();
  const int cols = rig.terminal.width();
  const int shown_rows = std::min<int>(size.y, rows);
  const int shown_cols = std::min<int>(size.x, cols);
  const ScreenPos cursor = rig.terminal.cursor();
  const int top = rig.screen.cursor().y - cursor.row;
  ASSERT_GE(top, 0) << context;
  ASSERT_LE(top, size.y - shown_rows) << context;
  ASSERT_EQ(cursor.col, std::min<int>(rig.screen.cursor().x, shown_cols - 1)) << context;
  for (int ty = 0; ty < rows; ++ty)
    for (int x = 0; x < cols; ++x) {
      const bool in_window = ty < shown_rows && x < shown_cols;
      const CharInfo cell = in_window ? rig.screen.at(x, top + ty) : CharInfo{u' ', 0x07};
      const std::string shown = rig.terminal.cell_text(ty, x);
      ASSERT_EQ(shown.empty() ? " " : shown, glyph_text(cell.character))
          << context << " at column " << x << ", terminal row " << ty << ", window top " << top;
      ASSERT_EQ(rig.terminal.colours(ty, x), expected_colours(cell.attributes))
          << context << " at column " << x << ", terminal row " << ty << ", window top " << top;
    }
}

// Random stores, fills, text at the cursor, scrolls and cursor moves, with a
// present now and then; the terminal must show the buffer after each present.
// With `resizes`, the terminal also changes size now and then, and must show
// the visible part of the buffer.
void random_changes(bool line_feed_returns, bool resizes = false) {
  std::mt19937 random(20240611);
  using namespace std::literals;
  const std::u16string_view alphabet =
      u"abcXYZ 019-\u0416\u00e9\u2500\u4e2d\u0301\xd800\x1b\t\0\x7f"sv;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto some_text = [&](int length) {
    std::u16string s;
    for (int k = 0; k < length; ++k)
      s.push_back(alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))]);
    return s;
  };
  const std::uint16_t attributes[] = {0x07, 0x07, 0x1E, 0x4F, 0x70, 0x0A, 0x87};

  Rig rig(13, 6, "", line_feed_returns);
  // Taller, wider, both, shorter, narrower, and the window's own size.
  const Coord terminal_sizes[] = {{13, 6}, {13, 9}, {20, 6}, {20, 9}, {13, 3}, {8, 6}, {8, 4}};
  for (int step = 0; step < 20000; ++step) {
    const Coord anywhere{static_cast<std::int16_t>(pick(13)), static_cast<std::int16_t>(pick(6))};
    if (resizes && pick(40) == 0) {
      const Coord t = terminal_sizes[pick(7)];
      rig.resize_terminal(t.x, t.y);
    }
    switch (pick(7)) {
      case 0:
        rig.store(anywhere.x, anywhere.y, some_text(1 + pick(20)), attributes[pick(7)]);
        break;
      case 1:
        rig.screen.set_attributes(attributes[pick(7)]);
        rig.text(some_text(pick(8)) + (pick(2) ? u"\r\n" : u"\n\b"));
        break;
      case 2:
        rig.screen.fill_character(u' ', static_cast<std::uint32_t>(pick(80)), anywhere);
        rig.screen.fill_attribute(0x07, static_cast<std::uint32_t>(pick(80)), anywhere);
        break;
      case 3: {
        // Scrolls of the whole buffer (replayed) and of parts of it (drawn).
        const SmallRect whole{1, static_cast<std::int16_t>(1 + pick(2)), 12, 5};
        const SmallRect part{static_cast<std::int16_t>(pick(4)), 2, 9, 5};
        const SmallRect& source = pick(2) ? whole : part;
        const bool all_columns = pick(2) == 0;
        SmallRect from = source;
        if (all_columns) from.left = 0;
        rig.screen.scroll(from, nullptr, {from.left, static_cast<std::int16_t>(from.top - 1)},
                          CharInfo{u' ', attributes[pick(7)]});
        break;
      }
      case 4:
        rig.screen.set_cursor(anywhere);
        break;
      case 5:
        rig.store(12, 5, some_text(1), attributes[pick(7)]);  // the bottom-right cell
        break;
      default:
        rig.present();
        if (resizes)
          expect_terminal_shows_visible_part(rig, "step " + std::to_string(step));
        else
          expect_terminal_shows_buffer(rig, "step " + std::to_string(step));
        if (testing::Test::HasFatalFailure()) return;
        break;
    }
  }
  rig.present();
  if (resizes)
    expect_terminal_shows_visible_part(rig, "at the end");
  else
    expect_terminal_shows_buffer(rig, "at the end");
}

TEST(TerminalRenderer, KeepsTheTerminalEqualToTheBufferThroughRandomChanges) {
  random_changes(false);
}

TEST(TerminalRenderer, KeepsTheTerminalEqualToTheBufferWhenTheTtyAddsCrToLf) {
  random_changes(true);
}

TEST(TerminalRenderer, KeepsTheVisiblePartRightWhileTheTerminalChangesSize) {
  random_changes(false, true);
}

// Started at 10 x 3, the terminal grown to 14 x 6: the window keeps its three
// rows at the terminal's top, and its scrolls move only those rows.
TEST(TerminalRenderer, ScrollsOnlyTheWindowsRowsInATallerTerminal) {
  Rig rig(10, 3);
  rig.show_from_top_left(u"one\r\ntwo\r\n");
  rig.resize_terminal(14, 6);
  rig.present();
  for (const char16_t* line : {u"three\r\n", u"four\r\n", u"five"}) {
    rig.text(line);
    rig.present();
  }
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"three", "four", "five", "", "", ""}));
  EXPECT_EQ(rig.terminal.cursor(), (ScreenPos{2, 4}));
  EXPECT_EQ(rig.terminal.scrollback(), (std::vector<std::string>{"one", "two"}));
}

// A 10 x 6 window in a terminal of 3 rows: the rows around the cursor, which
// follow it down as the dialogue goes on and back up when it goes to the top.
TEST(TerminalRenderer, ShowsTheRowsAroundTheCursorInAShorterTerminal) {
  Rig rig(10, 6);
  rig.show_from_top_left(u"r0\r\nr1\r\nr2\r\nr3");
  rig.resize_terminal(10, 3);
  rig.present();
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"r1", "r2", "r3"}));
  rig.text(u"\r\nr4\r\nr5\r\nr6");  // the last one scrolls the window
  rig.present();
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"r4", "r5", "r6"}));
  EXPECT_EQ(rig.terminal.cursor(), (ScreenPos{2, 2}));
  rig.screen.set_cursor({1, 0});
  rig.present();
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(rig.terminal.cursor(), (ScreenPos{0, 1}));
  // Back at its own size, the terminal shows the whole window again.
  rig.resize_terminal(10, 6);
  rig.present();
  expect_terminal_shows_buffer(rig, "grown back");
}

TEST(TerminalRenderer, WritesNothingWhenNothingChanged) {
  Rig rig(20, 4);
  rig.text(u"hello");
  EXPECT_NE(rig.present(), "");
  EXPECT_EQ(rig.present(), "");
  // Storing what is already shown changes nothing on the terminal.
  rig.store(0, 0, u"hello", 0x07);
  EXPECT_EQ(rig.present(), "");
}

TEST(TerminalRenderer, TypedCharactersAtTheCursorCostOneByteEach) {
  Rig rig(40, 5);
  rig.text(u"Prompt - ");
  rig.present();
  // Echo as the line editor does it: the cell, then the cursor after it.
  for (char16_t c : std::u16string(u"123")) {
    rig.echo(c, 0x07);
    EXPECT_EQ(rig.present(), std::string(1, static_cast<char>(c)));
  }
  EXPECT_EQ(rig.terminal.row(0), "Prompt - 123");
}

TEST(TerminalRenderer, SendsColoursOnlyWhenTheyChange) {
  Rig rig(40, 5);
  rig.echo(u'a', 0x1E);
  rig.echo(u'b', 0x1E);
  // The first frame begins in the default colours.
  EXPECT_EQ(rig.present(), std::string(kStartModes) + "\x1b[93;44mab");
  rig.echo(u'c', 0x1E);
  EXPECT_EQ(rig.present(), "c");
  rig.echo(u'd', 0x1F);  // only the foreground changes
  EXPECT_EQ(rig.present(), "\x1b[97md");
  rig.echo(u'e', 0x07);
  EXPECT_EQ(rig.present(), "\x1b[0me");
  EXPECT_EQ(rig.terminal.colours(0, 3), (CellColours{15, 4}));
}

// Each line is one flush, as the console's output statements are.
TEST(TerminalRenderer, ScrolledRowsGoToTheScrollback) {
  Rig rig(10, 3);
  for (const char16_t* line : {u"one\r\n", u"two\r\n", u"three\r\n", u"four\r\n", u"five"}) {
    rig.text(line);
    rig.present();
  }
  EXPECT_EQ(rig.terminal.scrollback(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"three", "four", "five"}));
  expect_terminal_shows_buffer(rig, "after the scrolls");
}

TEST(TerminalRenderer, TheBottomRightCellNeverScrollsTheTerminal) {
  Rig rig(5, 2);
  rig.store(0, 0, u"top", 0x07);
  rig.store(0, 1, u"abcde", 0x07);
  rig.present();
  rig.store(4, 1, u"Z", 0x4F);
  rig.present();
  EXPECT_TRUE(rig.terminal.scrollback().empty());
  EXPECT_EQ(rig.terminal.rows(), (std::vector<std::string>{"top", "abcdZ"}));
  expect_terminal_shows_buffer(rig, "after the bottom-right cell");
}

TEST(TerminalRenderer, LeavesCellsNeverStoredIntoAsTheTerminalShowedThem) {
  Rig rig(20, 4, "$ earlier command\r\noutput\r\n");
  rig.text(u"new");
  rig.store(0, 0, u"      ", 0x07);  // blanks stored over part of a row only
  rig.present();
  EXPECT_EQ(rig.terminal.rows(),
            (std::vector<std::string>{"      ier command", "output", "new", ""}));
}

TEST(TerminalRenderer, AClearedBufferIsOneEraseOfTheScreen) {
  Rig rig(30, 10, "junk junk junk\r\nmore junk\r\n");
  for (int y = 0; y < 10; ++y) {
    rig.screen.fill_attribute(0x07, 30, {0, static_cast<std::int16_t>(y)});
    rig.screen.fill_character(u' ', 30, {0, static_cast<std::int16_t>(y)});
  }
  rig.screen.set_cursor({0, 0});
  EXPECT_EQ(rig.present(), std::string(kStartModes) + "\x1b[2J");
  EXPECT_EQ(rig.terminal.rows(), std::vector<std::string>(10, ""));
}

TEST(TerminalRenderer, TextWrappedAtTheRightEdgeGoesOnAtTheNextRow) {
  Rig rig(10, 4);
  rig.screen.set_cursor({0, 0});
  rig.text(u"0123456789abc");
  rig.present();
  EXPECT_EQ(rig.terminal.row(0), "0123456789");
  EXPECT_EQ(rig.terminal.row(1), "abc");
  expect_terminal_shows_buffer(rig, "after wrapping");
}

TEST(CellGlyph, ShowsEveryUnitInOneColumnAndNothingThatActs) {
  const struct {
    char16_t unit;
    char32_t glyph;
  } cases[] = {
      {u'A', U'A'},     {u' ', U' '},     {0x00, 0x2400},   {0x09, 0x2409},   {0x0C, 0x240C},
      {0x1B, 0x241B},   {0x7F, 0x2421},   {0x9B, 0xFFFD},   {0x00E9, 0x00E9}, {0x0416, 0x0416},
      {0x2500, 0x2500}, {0x4E2D, 0xFFFD}, {0xFF21, 0xFFFD}, {0xAC00, 0xFFFD}, {0xD800, 0xFFFD},
      {0xDFFF, 0xFFFD}, {0x0301, 0xFFFD}, {0x200B, 0xFFFD}, {0xFEFF, 0xFFFD}, {0xFFFD, 0xFFFD},
      {0xFFFF, 0xFFFD}, {0x00A0, 0x00A0}, {0x20AC, 0x20AC}, {0x231A, 0xFFFD},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::cell_glyph(c.unit), c.glyph) << "unit " << static_cast<int>(c.unit);
}

}  // namespace
