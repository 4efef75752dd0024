#include "console/keyboard.h"

#include "platform/console_api.h"

namespace console {

std::uint16_t SCANCODE = 0;
bool SPECIALKEY = false;
bool DOINGNUMCHARS = false;
std::uint16_t DOINGNUMCODE = 0;

namespace {

constexpr std::uint16_t kAltHeld = platform::kLeftAltPressed | platform::kRightAltPressed;
constexpr std::uint16_t kCtrlHeld = platform::kLeftCtrlPressed | platform::kRightCtrlPressed;

// Ctrl with the keypad scan codes 71 to 83.
constexpr std::uint16_t CTRLKEYPADKEYS[13] = {119, 141, 132, 142, 115, 143, 116,
                                              78,  117, 145, 118, 146, 147};

platform::Handle input_handle() {
  return platform::get_std_handle(platform::StdHandle::kInput);
}

bool is_modifier_or_lock(std::uint16_t virtual_key) {
  switch (virtual_key & 0xFF) {
    case platform::kVkShift:
    case platform::kVkControl:
    case platform::kVkMenu:
    case platform::kVkCapital:
    case platform::kVkNumLock:
    case platform::kVkScroll:
      return true;
    default:
      return false;
  }
}

// The digit a keypad position stands for in an Alt+keypad code, or -1.
int keypad_digit(std::uint16_t scan_code) {
  switch (scan_code) {
    case 0x47:
      return 7;
    case 0x48:
      return 8;
    case 0x49:
      return 9;
    case 0x4B:
      return 4;
    case 0x4C:
      return 5;
    case 0x4D:
      return 6;
    case 0x4F:
      return 1;
    case 0x50:
      return 2;
    case 0x51:
      return 3;
    case 0x52:
      return 0;
    default:
      return -1;
  }
}

// Handles one event; true when it made a key code ready.
bool take_event(const platform::InputEvent& event) {
  if (event.event_type != platform::kKeyEventType) return false;
  const platform::KeyEvent& key = event.key;
  const auto state = static_cast<std::uint16_t>(key.control_key_state);
  if (key.key_down && !is_modifier_or_lock(key.virtual_key_code)) {
    if (key.character == 0 || (key.control_key_state & platform::kEnhancedKey) ||
        (key.control_key_state & platform::kLeftAltPressed)) {
      SPECIALKEY = true;
      SCANCODE = REMAPSCANCODE(key.virtual_scan_code, state);
    } else if (key.character == 9 && (key.control_key_state & platform::kShiftPressed)) {
      SPECIALKEY = true;
      SCANCODE = 15;
    } else {
      SPECIALKEY = false;
      SCANCODE = key.character;
    }
    const int digit = keypad_digit(key.virtual_scan_code);
    if ((state & kAltHeld) && digit >= 0) {
      DOINGNUMCHARS = true;
      DOINGNUMCODE = static_cast<std::uint16_t>(DOINGNUMCODE * 10 + digit);
      SPECIALKEY = false;
      SCANCODE = 0;
      return false;
    }
    return true;
  }
  if (!key.key_down && (key.virtual_key_code & 0xFF) == platform::kVkMenu && DOINGNUMCHARS &&
      DOINGNUMCODE != 0) {
    SCANCODE = DOINGNUMCODE;
    DOINGNUMCHARS = false;
    DOINGNUMCODE = 0;
    return true;
  }
  return false;
}

}  // namespace

void reset_key_state() {
  SCANCODE = 0;
  SPECIALKEY = false;
  DOINGNUMCHARS = false;
  DOINGNUMCODE = 0;
}

bool KEYPRESSED() {
  if (SCANCODE != 0) return true;
  const platform::Handle h = input_handle();
  std::uint32_t waiting = 0;
  while (platform::get_number_of_console_input_events(h, waiting) && waiting > 0) {
    platform::InputEvent event;
    if (!platform::read_console_input(h, event)) break;
    if (take_event(event)) return true;
  }
  return false;
}

std::uint16_t READKEY(bool* ended) {
  if (ended) *ended = false;
  while (!KEYPRESSED()) {
    if (!platform::wait_console_input(input_handle())) {
      // Nothing more will come: one last look at what is already queued.
      if (KEYPRESSED()) break;
      if (ended) *ended = true;
      return 0;
    }
  }
  if (SPECIALKEY) {
    SPECIALKEY = false;
    return 0;
  }
  const std::uint16_t code = SCANCODE;
  SCANCODE = 0;
  return code;
}

std::uint16_t REMAPSCANCODE(std::uint16_t scan_code, std::uint16_t control_key_state) {
  const std::uint16_t c = scan_code;
  if (control_key_state & kAltHeld) {
    if (c >= 2 && c <= 13) return c + 118;
    if (c == 28) return 166;
    if (c == 53) return 164;
    if (c >= 59 && c <= 68) return c + 45;
    if ((c >= 71 && c <= 73) || c == 75 || c == 77 || (c >= 79 && c <= 83)) return c + 80;
    if (c == 87 || c == 88) return c + 52;
    return c;
  }
  if (control_key_state & kCtrlHeld) {
    if (c == 15) return 148;
    if (c == 53) return 149;
    if (c == 55) return 150;
    if (c >= 59 && c <= 68) return c + 35;
    if (c >= 71 && c <= 83) return CTRLKEYPADKEYS[c - 71];
    if (c == 87 || c == 88) return c + 50;
    return c;
  }
  if (control_key_state & platform::kShiftPressed) {
    if (c >= 59 && c <= 68) return c + 25;
    if (c == 87 || c == 88) return c + 48;
    return c;
  }
  if (c == 87 || c == 88) return c + 46;
  return c;
}

}  // namespace console
