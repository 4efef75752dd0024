// The line editor as a person meets it: keys go in at a prompt, and what
// comes out is the line handed to INPUT and the echo on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "platform/console_api.h"
#include "tests/support/console_channels.h"
#include "tests/support/key_events.h"
#include "tests/support/memory_console.h"

namespace {

using platform::KeyEvent;
using testing_support::alt_keypad;
using testing_support::key_down;
using testing_support::Keys;
using testing_support::press;
using testing_support::operator+;
using Rows = std::vector<std::string>;
namespace pc_key = platform::pc_key;

constexpr std::uint32_t kShift = platform::kShiftPressed;
constexpr std::uint32_t kCtrl = platform::kLeftCtrlPressed;
constexpr std::uint32_t kLeftAlt = platform::kLeftAltPressed;

// Characters as a console without a keyboard layout delivers them: no key
// position, only the character.
Keys text(const std::string& s) {
  Keys k;
  // The cast keeps a char above 127 from turning negative on its way to the wider character.
  for (char c : s) k.push_back(key_down(0, 0, static_cast<unsigned char>(c)));
  return k;
}
Keys repeat(const Keys& k, int n) {
  Keys out;
  for (int i = 0; i < n; ++i) out = out + k;
  return out;
}

const Keys kEnter = {press(pc_key::kEnter)};
const Keys kBackspace = {press(pc_key::kBackspace)};
const Keys kEsc = {press(pc_key::kEscape)};
const Keys kTab = {press(pc_key::kTab)};
const Keys kLeft = {press(pc_key::kLeft)};
const Keys kRight = {press(pc_key::kRight)};
const Keys kHome = {press(pc_key::kHome)};
const Keys kEnd = {press(pc_key::kEnd)};
const Keys kShiftLeft = {press(pc_key::kLeft, kShift)};
const Keys kCtrlLeft = {press(pc_key::kLeft, kCtrl)};
// The third argument is the control code that Ctrl and a letter yield, the letter's place in the
// alphabet: Z 26, Y 25, S 19, J 10.
const Keys kCtrlZ = {key_down('Z', 0x2C, 26, kCtrl)};
const Keys kCtrlY = {key_down('Y', 0x15, 25, kCtrl)};
const Keys kCtrlS = {key_down('S', 0x1F, 19, kCtrl)};
const Keys kCtrlJ = {key_down('J', 0x24, 10, kCtrl)};
const Keys kKeypadEnter = {press(pc_key::kKeypadEnter)};
const Keys kKeypadSlash = {press(pc_key::kKeypadDivide)};
// Keys the editor has no use for.
const Keys kIgnored = {press(pc_key::kUp),
                       press(pc_key::kDown),
                       press(pc_key::kPageUp),
                       press(pc_key::kPageDown),
                       press(pc_key::kInsert),
                       press(pc_key::kDelete),
                       press(platform::function_key(1)),
                       press(platform::function_key(12)),
                       press(pc_key::kTab, kShift),
                       key_down('A', 0x1E, 'a', kLeftAlt)};

// One row of the table. The cursor is column then row, so {0, 1} is the start of the second row.
// Only as many rows as screen lists are compared, so a closing "" checks that the row below the
// text stayed blank.
struct Case {
  const char* name;
  Keys keys;
  std::u16string line;  // BUFFER[0..BUFEND)
  Rows screen;          // the top rows, trailing blanks cut
  platform::Coord cursor;
  // Last and with a default, so that only the narrow-window cases have to name a width.
  int width = 80;
};

std::string repeated(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}
std::u16string wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// In the 10-column cases the line and the screen part ways. "? abcdefgh" fills the first row and
// "ij" starts the second; three Lefts move the buffer position from 10 to 7, but the cursor only
// from column 2 to column 0. Y then replaces h in the line, giving abcdefgYij, and i on the
// screen, giving Yj.
TEST(LineEditor, EdgeCases) {
  // 254 characters are the most a line holds before its CR and LF, 256 units together. Behind the
  // two-column prompt they fill 78 + 80 + 80 + 16 cells, so the text ends on the fourth row and
  // Enter leaves the cursor on row 4, counted from 0.
  const std::string a254 = repeated('a', 254);
  const std::vector<Case> cases = {
      {"typing overwrites instead of inserting",
       text("12") + kLeft + kLeft + text("34") + kEnter,
       u"34\r\n",
       {"? 34", ""},
       {0, 1}},
      {"Enter anywhere keeps the whole line",
       text("123") + kLeft + kEnter,
       u"123\r\n",
       {"? 123", ""},
       {0, 1}},
      {"Backspace at the end removes the last character",
       text("12") + kBackspace + kEnter,
       u"1\r\n",
       {"? 1", ""},
       {0, 1}},
      {"Backspace elsewhere does nothing",
       text("12") + kLeft + kBackspace + kEnter,
       u"12\r\n",
       {"? 12", ""},
       {0, 1}},
      {"Ctrl+S is Backspace", text("12") + kCtrlS + kEnter, u"1\r\n", {"? 1", ""}, {0, 1}},
      {"Home and End",
       text("12") + kHome + text("9") + kEnd + text("3") + kEnter,
       u"923\r\n",
       {"? 923", ""},
       {0, 1}},
      {"Right passes over what is there",
       text("123") + kHome + kRight + kRight + text("x") + kEnter,
       u"12x\r\n",
       {"? 12x", ""},
       {0, 1}},
      {"Shift+Left is Left",
       text("12") + kShiftLeft + text("3") + kEnter,
       u"13\r\n",
       {"? 13", ""},
       {0, 1}},
      {"Esc erases the line and its echo",
       text("123") + kEsc + text("4") + kEnter,
       u"4\r\n",
       {"? 4", ""},
       {0, 1}},
      {"Esc from the middle of the line",
       text("123") + kLeft + kLeft + kEsc + text("5") + kEnter,
       u"5\r\n",
       {"? 5", ""},
       {0, 1}},
      {"Ctrl+Y is Esc", text("123") + kCtrlY + text("6") + kEnter, u"6\r\n", {"? 6", ""}, {0, 1}},
      {"the 255th character is dropped without echo",
       text(a254) + text("bc") + kEnter,
       wide(a254) + u"\r\n",
       {"? " + repeated('a', 78), repeated('a', 80), repeated('a', 80), repeated('a', 16), ""},
       {0, 4}},
      {"a full line still takes editing keys",
       text(a254) + kBackspace + text("z") + kEnter,
       wide(repeated('a', 253)) + u"z\r\n",
       {"? " + repeated('a', 78), repeated('a', 80), repeated('a', 80), repeated('a', 15) + "z"},
       {0, 4}},
      {"Ctrl+Z is ignored",
       text("1") + kCtrlZ + text("2") + kEnter,
       u"12\r\n",
       {"? 12", ""},
       {0, 1}},
      {"Ctrl+J is stored and moves the echo one row down",
       text("1") + kCtrlJ + text("2") + kEnter,
       u"1\n2\r\n",
       {"? 1", "   2", ""},
       {0, 2}},
      {"Tab is stored and echoed",
       text("1") + kTab + text("2") + kEnter,
       u"1\t2\r\n",
       {"? 1\t2", ""},
       {0, 1}},
      {"keypad / is typed, keypad Enter ends the line",
       text("1") + kKeypadSlash + text("2") + kKeypadEnter,
       u"1/2\r\n",
       {"? 1/2", ""},
       {0, 1}},
      {"other keys are ignored",
       text("12") + kCtrlLeft + kIgnored + text("3") + kEnter,
       u"123\r\n",
       {"? 123", ""},
       {0, 1}},
      {"Alt+keypad 6 5 types A", alt_keypad("65") + kEnter, u"A\r\n", {"? A", ""}, {0, 1}},
      {"Alt+keypad 1 3 acts as Enter", text("7") + alt_keypad("13"), u"7\r\n", {"? 7", ""}, {0, 1}},
      {"Alt+keypad 8 is Backspace",
       text("78") + alt_keypad("8") + kEnter,
       u"7\r\n",
       {"? 7", ""},
       {0, 1}},
      // A 10-column window: the line runs onto a second row.
      {"Backspace stops at the left edge and keeps the row above",
       text("abcdefghij") + repeat(kBackspace, 3) + kEnter,
       u"abcdefg\r\n",
       {"? abcdefgh", "", ""},
       {0, 2},
       10},
      {"Home stops at the left edge",
       text("abcdefghij") + kHome + text("X") + kEnter,
       u"Xbcdefghij\r\n",
       {"? abcdefgh", "Xj", ""},
       {0, 2},
       10},
      {"Left stops at the left edge",
       text("abcdefghij") + repeat(kLeft, 3) + text("Y") + kEnter,
       u"abcdefgYij\r\n",
       {"? abcdefgh", "Yj", ""},
       {0, 2},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MemoryConsole mc(c.width, 25);
    testing_support::open_console_channels();
    // The prompt takes two columns, which the expected rows and wrap positions count in: in the
    // 10-column window eight letters fit beside it.
    console::WRITETEXT(console::OUTPUT, "? ");
    console::WRITEEND(console::OUTPUT);
    // The keys are all queued before the read starts, so the hook finds a complete line and has no
    // need to wait.
    for (const KeyEvent& k : c.keys) mc.key(k);

    // Calls the read hook directly instead of a reading routine, so the buffer is seen just as the
    // editor filled it, with nothing consumed.
    console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);

    EXPECT_EQ(console::INOUTRES, 0);
    // The read position has to be back at the start, or the first characters of the new line would
    // be passed over.
    EXPECT_EQ(console::INPUT.BUFPOS, 0u);
    // BUFEND is the length: the text is taken by count and needs no terminator, and the closing CR
    // and LF are part of it.
    EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), c.line);
    const Rows rows = mc.trimmed_rows();
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + static_cast<long>(c.screen.size())), c.screen);
    EXPECT_EQ(mc.screen().cursor(), c.cursor);
  }
}

// Keys that arrive together (a paste) are echoed in runs; the line, the
// screen and the cursor are those of the same keys arriving one by one.
TEST(LineEditor, KeysArrivingTogetherEndAsKeysTypedOneByOne) {
  struct Together {
    const char* name;
    Keys keys;
  };
  // The window is 10 by 3. The first line needs 2 + 36 cells and outgrows the 30 there are, which
  // forces a scroll; 300 x's also run past the 254 characters a line can hold. XYZW typed two
  // places back from the end of abc overwrites b and c and then appends, leaving aXYZW.
  const std::vector<Together> cases = {
      {"a line that wraps and scrolls the window",
       text("abcdefghijklmnopqrstuvwxyz0123456789") + kEnter},
      {"overwriting past the end", text("abc") + kLeft + kLeft + text("XYZW") + kEnter},
      {"a Tab and a Backspace inside",
       text("ab") + kTab + text("cd") + kBackspace + text("e") + kEnter},
      {"Esc, then more than a row", text("12") + kEsc + text("345678901234") + kEnter},
      {"Ctrl+J inside a run", text("12") + kCtrlJ + text("34") + kEnter},
      {"a line longer than it may be", text(repeated('x', 300)) + kEnter},
  };
  for (const Together& c : cases) {
    SCOPED_TRACE(c.name);
    struct Result {
      std::u16string line;
      Rows screen;
      platform::Coord cursor;
    };
    // Runs the same keys on a fresh console and returns the outcome. per_pump sets how many keys
    // arrive at a time: 1 for one by one, 0 for all together.
    const auto read_with = [&](std::size_t per_pump) {
      testing_support::MemoryConsole mc(10, 3);
      testing_support::open_console_channels();
      console::WRITETEXT(console::OUTPUT, "? ");
      console::WRITEEND(console::OUTPUT);
      mc.input().per_pump = per_pump;
      for (const KeyEvent& k : c.keys) mc.key(k);
      console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
      // Copies what is compared: the next run fills the same global INPUT buffer, and this console
      // is gone after the return.
      return Result{std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), mc.trimmed_rows(),
                    mc.screen().cursor()};
    };
    const Result one_by_one = read_with(1);
    const Result together = read_with(0);
    EXPECT_EQ(together.line, one_by_one.line);
    EXPECT_EQ(together.screen, one_by_one.screen);
    EXPECT_EQ(together.cursor, one_by_one.cursor);
  }
}

TEST(LineEditor, EachReadTakesOneLineAndLeavesTheKeysAfterItForTheNext) {
  testing_support::MemoryConsole mc(80, 25);
  testing_support::open_console_channels();
  // type turns \r into Enter, so two complete lines wait before the first read.
  mc.type("12\r34\r");
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), u"12\r\n");
  // Nothing is typed in between: the second line can come only from keys the first read left
  // queued.
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), u"34\r\n");
  EXPECT_EQ(mc.trimmed_rows()[0], "12");
  EXPECT_EQ(mc.trimmed_rows()[1], "34");
}

TEST(LineEditor, InputThatEndsLeavesTheEndOfInputResult) {
  testing_support::MemoryConsole mc(80, 25);
  testing_support::open_console_channels();
  // No Enter follows, so the keys run out in the middle of the line.
  mc.type("12");
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(console::INOUTRES, console::kInputEnded);
  // The two characters already typed are not handed over; the buffer comes back empty.
  EXPECT_EQ(console::INPUT.BUFEND, 0u);
  // INOUTRES is global, and a result left pending would make reads in later tests return without
  // reading.
  console::INOUTRES = 0;
}

}  // namespace
