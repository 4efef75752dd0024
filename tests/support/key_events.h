// Key events as a console delivers them, for the tests of the key layers:
// virtual-key code, scan code, character (0 for none) and control-key state.
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace testing_support {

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

}  // namespace testing_support
