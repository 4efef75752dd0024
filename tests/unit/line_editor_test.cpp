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
using Keys = std::vector<KeyEvent>;
using Rows = std::vector<std::string>;

constexpr std::uint32_t kEnh = 0x100;
constexpr std::uint32_t kLeftAlt = 0x02;

KeyEvent key(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0,
             bool down = true) {
  const KeyEvent e = testing_support::key_down(vk, scan, ch, state);
  return down ? e : testing_support::released(e);
}

Keys text(const std::string& s) {
  Keys k;
  for (char c : s) k.push_back(key(0, 0, static_cast<unsigned char>(c)));
  return k;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Keys repeat(const Keys& k, int n) {
  Keys out;
  for (int i = 0; i < n; ++i) out = out + k;
  return out;
}

const Keys kEnter = {key(0x0D, 0x1C, 13)};
const Keys kBackspace = {key(0x08, 0x0E, 8)};
const Keys kEsc = {key(0x1B, 0x01, 27)};
const Keys kTab = {key(0x09, 0x0F, 9)};
const Keys kLeft = {key(0x25, 0x4B, 0, kEnh)};
const Keys kRight = {key(0x27, 0x4D, 0, kEnh)};
const Keys kHome = {key(0x24, 0x47, 0, kEnh)};
const Keys kEnd = {key(0x23, 0x4F, 0, kEnh)};
const Keys kShiftLeft = {key(0x25, 0x4B, 0, kEnh | 0x10)};
const Keys kCtrlLeft = {key(0x25, 0x4B, 0, kEnh | 0x08)};
const Keys kCtrlZ = {key('Z', 0x2C, 26, 0x08)};
const Keys kCtrlY = {key('Y', 0x15, 25, 0x08)};
const Keys kCtrlS = {key('S', 0x1F, 19, 0x08)};
const Keys kCtrlJ = {key('J', 0x24, 10, 0x08)};
const Keys kKeypadEnter = {key(0x0D, 0x1C, 13, kEnh)};
const Keys kKeypadSlash = {key(0x6F, 0x35, u'/', kEnh)};
// Keys the editor has no use for.
const Keys kIgnored = {
    key(0x26, 0x48, 0, kEnh),     key(0x28, 0x50, 0, kEnh), key(0x21, 0x49, 0, kEnh),
    key(0x22, 0x51, 0, kEnh),     key(0x2D, 0x52, 0, kEnh), key(0x2E, 0x53, 0, kEnh),
    key(0x70, 0x3B, 0),           key(0x7B, 0x58, 0),       key(0x09, 0x0F, 9, 0x10),  // Shift+Tab
    key('A', 0x1E, 'a', kLeftAlt)};

// Alt held down while the digits are typed on the keypad, then let go; the
// key-ups of the digits come as a keyboard sends them.
Keys alt_keypad(const std::string& digits) {
  static const std::uint16_t scan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  Keys k = {key(0x12, 0x38, 0, kLeftAlt)};
  for (char d : digits) {
    const int n = d - '0';
    const auto vk = static_cast<std::uint16_t>(0x60 + n);
    k.push_back(key(vk, scan[n], 0, kLeftAlt));
    k.push_back(key(vk, scan[n], 0, kLeftAlt, false));
  }
  k.push_back(key(0x12, 0x38, 0, 0, false));
  return k;
}

struct Case {
  const char* name;
  Keys keys;
  std::u16string line;  // BUFFER[0..BUFEND)
  Rows screen;          // the top rows, trailing blanks cut
  platform::Coord cursor;
  int width = 80;
};

std::string repeated(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}
std::u16string wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

TEST(LineEditor, EdgeCases) {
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
    console::WRITETEXT(console::OUTPUT, "? ");
    console::WRITEEND(console::OUTPUT);
    for (const KeyEvent& k : c.keys) mc.key(k);

    console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);

    EXPECT_EQ(console::INOUTRES, 0);
    EXPECT_EQ(console::INPUT.BUFPOS, 0u);
    EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), c.line);
    const Rows rows = mc.trimmed_rows();
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + static_cast<long>(c.screen.size())), c.screen);
    EXPECT_EQ(mc.screen().cursor(), c.cursor);
  }
}

TEST(LineEditor, EachReadTakesOneLineAndLeavesTheKeysAfterItForTheNext) {
  testing_support::MemoryConsole mc(80, 25);
  testing_support::open_console_channels();
  mc.type("12\r34\r");
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), u"12\r\n");
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(std::u16string(console::INPUT.BUFFER, console::INPUT.BUFEND), u"34\r\n");
  EXPECT_EQ(mc.trimmed_rows()[0], "12");
  EXPECT_EQ(mc.trimmed_rows()[1], "34");
}

TEST(LineEditor, InputThatEndsLeavesTheEndOfInputResult) {
  testing_support::MemoryConsole mc(80, 25);
  testing_support::open_console_channels();
  mc.type("12");
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  EXPECT_EQ(console::INOUTRES, console::kInputEnded);
  EXPECT_EQ(console::INPUT.BUFEND, 0u);
  console::INOUTRES = 0;
}

}  // namespace
