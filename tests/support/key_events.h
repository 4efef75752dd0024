// Key events as a console delivers them, for the tests of the key layers:
// virtual-key code, scan code, character (0 for none) and control-key state.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/common/pc_keys.h"
#include "platform/console_types.h"

namespace testing_support {

using Keys = std::vector<platform::KeyEvent>;

inline platform::KeyEvent key_down(std::uint16_t vk, std::uint16_t scan, char16_t ch,
                                   std::uint32_t state = 0) {
  platform::KeyEvent e;
  e.key_down = true;
  e.virtual_key_code = vk;
  e.virtual_scan_code = scan;
  e.character = ch;
  e.control_key_state = state;
  return e;
}

// The release of the same key.
inline platform::KeyEvent released(platform::KeyEvent e) {
  e.key_down = false;
  return e;
}

// A named key going down with the modifiers `state` held; the enhanced bit
// comes with the key.
inline platform::KeyEvent press(const platform::PcKey& key, std::uint32_t state = 0) {
  return key_down(key.virtual_key, key.scan_code, key.character,
                  state | (key.enhanced ? platform::kEnhancedKey : 0));
}

// The keys of `a`, then those of `b`.
inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Left Alt held while `digits` go down and up on the keypad (Num Lock on),
// then let go: the Alt+keypad entry of one character code.
inline Keys alt_keypad(std::string_view digits) {
  const platform::KeyEvent alt = press(platform::pc_key::kLeftAlt, platform::kLeftAltPressed);
  Keys keys = {alt};
  for (char d : digits) {
    const platform::KeyEvent digit =
        press(platform::keypad_digit_key(d - '0'), platform::kLeftAltPressed);
    keys.push_back(digit);
    keys.push_back(released(digit));
  }
  keys.push_back(released(press(platform::pc_key::kLeftAlt)));
  return keys;
}

}  // namespace testing_support
