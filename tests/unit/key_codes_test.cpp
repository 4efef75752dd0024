// The key codes READKEY hands out for console key events: which events become
// a character, which an extended key (0 and then its second code), and which
// give nothing. The line editor uses only a few extended codes, so the others
// are seen only here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/console_types.h"
#include "tests/support/console_channels.h"
#include "tests/support/key_events.h"
#include "tests/support/memory_console.h"

namespace {

using platform::KeyEvent;
using testing_support::key_down;
using testing_support::released;

constexpr std::uint32_t kRightAlt = 0x01;
constexpr std::uint32_t kLeftAlt = 0x02;
constexpr std::uint32_t kLeftCtrl = 0x08;
constexpr std::uint32_t kShift = 0x10;
constexpr std::uint32_t kEnh = 0x100;

const KeyEvent kAltDown = key_down(0x12, 0x38, 0, kLeftAlt);
const KeyEvent kAltUp = released(key_down(0x12, 0x38, 0));

// Alt held while `digits` go down and up on the keypad (Num Lock on), Alt not
// yet released.
std::vector<KeyEvent> keypad_with_alt(const std::string& digits) {
  static const std::uint16_t scan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  std::vector<KeyEvent> k = {kAltDown};
  for (char d : digits) {
    const int n = d - '0';
    const KeyEvent key = key_down(static_cast<std::uint16_t>(0x60 + n), scan[n], d, kLeftAlt);
    k.push_back(key);
    k.push_back(released(key));
  }
  return k;
}

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyCodes, WhatReadKeyHandsOutForEachKindOfEvent) {
  const struct {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<std::uint16_t> codes;
  } cases[] = {
      {"a letter", {key_down('A', 0x1E, 'a')}, {'a'}},
      {"a key without a character is extended", {key_down(0x70, 0x3B, 0)}, {0, 59}},
      {"an enhanced key with a character is extended", {key_down(0x6F, 0x35, '/', kEnh)}, {0, 53}},
      {"left Alt makes a character key extended", {key_down('A', 0x1E, 'a', kLeftAlt)}, {0, 30}},
      {"right Alt (AltGr) leaves the character",
       {key_down('Q', 0x10, '@', kRightAlt | kLeftCtrl)},
       {'@'}},
      {"Shift+Tab", {key_down(0x09, 0x0F, 9, kShift)}, {0, 15}},
      {"Ctrl+Left", {key_down(0x25, 0x4B, 0, kEnh | kLeftCtrl)}, {0, 115}},
      {"Shift+F1", {key_down(0x70, 0x3B, 0, kShift)}, {0, 84}},
      {"F12", {key_down(0x7B, 0x58, 0)}, {0, 134}},
      {"modifier and lock keys and key-ups give nothing",
       {key_down(0x10, 0x2A, 0, kShift), key_down(0x11, 0x1D, 0, kLeftCtrl), kAltDown,
        key_down(0x14, 0x3A, 0), key_down(0x90, 0x45, 0), key_down(0x91, 0x46, 0),
        released(key_down('A', 0x1E, 'a')), kAltUp, key_down('B', 0x30, 'b')},
       {'b'}},
      {"Alt+keypad 6 5 is A when Alt goes up", keypad_with_alt("65") + std::vector{kAltUp}, {'A'}},
      {"the code wraps at 65536", keypad_with_alt("65601") + std::vector{kAltUp}, {'A'}},
      {"the cursor block shares the keypad's digit positions",
       {kAltDown, key_down(0x25, 0x4B, 0, kEnh | kLeftAlt),
        key_down(0x24, 0x47, 0, kEnh | kLeftAlt), kAltUp},
       {47}},
      {"code 0 is not delivered; the keys after it are",
       keypad_with_alt("0") + std::vector{kAltUp, key_down('C', 0x2E, 'c')},
       {'c'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MemoryConsole mc(80, 25);
    testing_support::open_console_channels();
    console::reset_key_state();
    for (const KeyEvent& e : c.events) mc.key(e);
    std::vector<std::uint16_t> codes;
    for (;;) {
      bool ended = false;
      const std::uint16_t code = console::READKEY(&ended);
      if (ended) break;
      codes.push_back(code);
    }
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
