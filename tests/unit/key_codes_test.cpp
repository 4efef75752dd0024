// The key codes READKEY hands out for console key events: which events become
// a character, which an extended key (0 and then its second code), and which
// give nothing. The line editor uses only a few extended codes, so the others
// are seen only here.
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard.h"
#include "platform/common/pc_keys.h"
#include "platform/console_types.h"
#include "tests/support/console_channels.h"
#include "tests/support/key_events.h"
#include "tests/support/memory_console.h"

namespace {

using platform::KeyEvent;
using testing_support::alt_keypad;
using testing_support::key_down;
using testing_support::Keys;
using testing_support::press;
using testing_support::released;
using testing_support::operator+;
namespace pc_key = platform::pc_key;

constexpr std::uint32_t kRightAlt = platform::kRightAltPressed;
constexpr std::uint32_t kLeftAlt = platform::kLeftAltPressed;
constexpr std::uint32_t kLeftCtrl = platform::kLeftCtrlPressed;
constexpr std::uint32_t kShift = platform::kShiftPressed;

const KeyEvent kAltDown = press(pc_key::kLeftAlt, kLeftAlt);
const KeyEvent kAltUp = released(press(pc_key::kLeftAlt));

// The codes READKEY hands out for `events`, up to the end of the input.
std::vector<std::uint16_t> codes_read_for(const Keys& events) {
  testing_support::MemoryConsole mc(80, 25);
  testing_support::open_console_channels();
  console::reset_key_state();
  for (const KeyEvent& e : events) mc.key(e);
  std::vector<std::uint16_t> codes;
  for (;;) {
    bool ended = false;
    const std::uint16_t code = console::READKEY(&ended);
    if (ended) break;
    codes.push_back(code);
  }
  return codes;
}

TEST(KeyCodes, WhatReadKeyHandsOutForEachKindOfEvent) {
  const struct {
    const char* name;
    Keys events;
    std::vector<std::uint16_t> codes;
  } cases[] = {
      {"a letter", {key_down('A', 0x1E, 'a')}, {'a'}},
      {"a key without a character is extended", {press(platform::function_key(1))}, {0, 59}},
      {"an enhanced key with a character is extended", {press(pc_key::kKeypadDivide)}, {0, 53}},
      {"left Alt makes a character key extended", {key_down('A', 0x1E, 'a', kLeftAlt)}, {0, 30}},
      {"right Alt (AltGr) leaves the character",
       {key_down('Q', 0x10, '@', kRightAlt | kLeftCtrl)},
       {'@'}},
      {"Shift+Tab", {press(pc_key::kTab, kShift)}, {0, 15}},
      {"Ctrl+Left", {press(pc_key::kLeft, kLeftCtrl)}, {0, 115}},
      {"Shift+F1", {press(platform::function_key(1), kShift)}, {0, 84}},
      {"F12", {press(platform::function_key(12))}, {0, 134}},
      {"modifier and lock keys and key-ups give nothing",
       {press(pc_key::kLeftShift, kShift), press(pc_key::kLeftControl, kLeftCtrl), kAltDown,
        press(pc_key::kCapsLock), press(pc_key::kNumLock), press(pc_key::kScrollLock),
        released(key_down('A', 0x1E, 'a')), kAltUp, key_down('B', 0x30, 'b')},
       {'b'}},
      {"Alt+keypad 6 5 is A when Alt goes up", alt_keypad("65"), {'A'}},
      {"each Alt+keypad code starts again from nothing",
       alt_keypad("65") + alt_keypad("66") + alt_keypad("13"),
       {'A', 'B', 13}},
      {"the code wraps at 65536", alt_keypad("65601"), {'A'}},
      {"the cursor block shares the keypad's digit positions",
       {kAltDown, press(pc_key::kLeft, kLeftAlt), press(pc_key::kHome, kLeftAlt), kAltUp},
       {47}},
      {"code 0 is not delivered; the keys after it are",
       alt_keypad("0") + Keys{key_down('C', 0x2E, 'c')},
       {'c'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codes_read_for(c.events), c.codes);
  }
}

// Each row of the remapping at its first and its last key: a row that starts
// or ends one key off, or a modifier group tried in the wrong order, gives
// another code. The scan codes are written as a console reports them, not by
// their names, so that a wrong name shows here too.
TEST(KeyCodes, ExtendedKeysWithModifiersTakeTheCodesOfTheirRow) {
  constexpr std::uint32_t kAlt = kLeftAlt;
  constexpr std::uint32_t kCtrl = kLeftCtrl;
  const struct {
    const char* name;
    std::uint16_t scan_code;
    std::uint32_t held;
    std::uint16_t code;
  } cases[] = {
      {"Alt+1", 0x02, kAlt, 120},
      {"Alt+=", 0x0D, kAlt, 131},
      {"Alt+Enter", 0x1C, kAlt, 166},
      {"Alt+keypad /", 0x35, kAlt, 164},
      {"Alt+F1", 0x3B, kAlt, 104},
      {"Alt+F10", 0x44, kAlt, 113},
      {"Alt+Home", 0x47, kAlt, 151},
      {"Alt+PgUp", 0x49, kAlt, 153},
      {"Alt+keypad -", 0x4A, kAlt, 0x4A},
      {"Alt+Left", 0x4B, kAlt, 155},
      {"Alt+keypad 5", 0x4C, kAlt, 0x4C},
      {"Alt+Right", 0x4D, kAlt, 157},
      {"Alt+End", 0x4F, kAlt, 159},
      {"Alt+Del", 0x53, kAlt, 163},
      {"Alt+F11", 0x57, kAlt, 139},
      {"Alt+F12", 0x58, kAlt, 140},
      {"right Alt", 0x3B, platform::kRightAltPressed, 104},
      {"Alt before Ctrl and Shift", 0x3B, kAlt | kCtrl | kShift, 104},
      {"Alt+a is not remapped", 0x1E, kAlt, 30},
      {"Ctrl+Tab", 0x0F, kCtrl, 148},
      {"Ctrl+keypad /", 0x35, kCtrl, 149},
      {"Ctrl+keypad *", 0x37, kCtrl, 150},
      {"Ctrl+F1", 0x3B, kCtrl, 94},
      {"Ctrl+F10", 0x44, kCtrl, 103},
      {"Ctrl+Home", 0x47, kCtrl, 119},
      {"Ctrl+Up", 0x48, kCtrl, 141},
      {"Ctrl+keypad -", 0x4A, kCtrl, 142},
      {"Ctrl+keypad +", 0x4E, kCtrl, 78},
      {"Ctrl+Del", 0x53, kCtrl, 147},
      {"Ctrl+F11", 0x57, kCtrl, 137},
      {"Ctrl+F12", 0x58, kCtrl, 138},
      {"right Ctrl", 0x3B, platform::kRightCtrlPressed, 94},
      {"Ctrl before Shift", 0x3B, kCtrl | kShift, 94},
      {"Shift+F1", 0x3B, kShift, 84},
      {"Shift+F10", 0x44, kShift, 93},
      {"Shift+F11", 0x57, kShift, 135},
      {"Shift+F12", 0x58, kShift, 136},
      {"Shift+Left is Left", 0x4B, kShift, 75},
      {"F10", 0x44, 0, 68},
      {"F11", 0x57, 0, 133},
      {"F12", 0x58, 0, 134},
      {"Up", 0x48, 0, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console::REMAPSCANCODE(c.scan_code, static_cast<std::uint16_t>(c.held)), c.code);
  }
}

}  // namespace
