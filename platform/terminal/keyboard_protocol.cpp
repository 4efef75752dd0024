#include "platform/terminal/keyboard_protocol.h"

namespace platform {

bool take_keyboard_protocol_answer(std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t k = at + 3;
    while (k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9') ++k;
    if (k > at + 3 && k < bytes.size() && bytes[k] == 'u') {
      bytes.erase(at, k + 1 - at);
      return true;
    }
  }
  return false;
}

// The flags: 1 (disambiguate: Esc and Alt+key come as sequences), 2 (key
// releases, which the Alt+keypad character codes need), 4 (alternate keys: the
// key's place on a US keyboard gives the scan code whatever the layout), 8
// (every key as a sequence, the modifier keys among them) and 16 (the text a
// key types). The decoder reads both these and the older forms at all times,
// so the keys typed before the push, and on terminals without the protocol,
// are read as well.
std::string_view keyboard_protocol_enter() {
  return "\x1b[>31u";
}

std::string_view keyboard_protocol_leave() {
  return "\x1b[<u";
}

}  // namespace platform
