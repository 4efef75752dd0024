#include "console/keyboard.h"

#include <cstddef>

#include "platform/console_api.h"
#include "platform/key_codes.h"

namespace console {

std::uint16_t SCANCODE = 0;
bool SPECIALKEY = false;
bool DOINGNUMCHARS = false;
std::uint16_t DOINGNUMCODE = 0;

namespace {

namespace char_code = platform::char_code;
namespace scan = platform::scan;

constexpr std::uint16_t kAltHeld = platform::kLeftAltPressed | platform::kRightAltPressed;
constexpr std::uint16_t kCtrlHeld = platform::kLeftCtrlPressed | platform::kRightCtrlPressed;

// One row of the remapping: with the row's modifier held, the keys from
// `first` to `last` give the codes from `code` on, one after the other.
struct RemapRow {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t code;
};

// One row a line, so that each comment stays beside its row.
// clang-format off
constexpr RemapRow kAltRows[] = {
    {scan::kDigit1, scan::kEquals, 120},  // the digit row, "-" and "="
    {scan::kEnter, scan::kEnter, 166},   {scan::kSlash, scan::kSlash, 164},
    {scan::kF1, scan::kF10, 104},        {scan::kHome, scan::kPageUp, 151},  // Home, Up, PgUp
    {scan::kLeft, scan::kLeft, 155},     {scan::kRight, scan::kRight, 157},
    {scan::kEnd, scan::kDelete, 159},  // End, Down, PgDn, Ins, Del
    {scan::kF11, scan::kF12, 139},
};
// clang-format on
constexpr RemapRow kCtrlRows[] = {
    {scan::kTab, scan::kTab, 148},
    {scan::kSlash, scan::kSlash, 149},
    {scan::kKeypadMultiply, scan::kKeypadMultiply, 150},
    {scan::kF1, scan::kF10, 94},
    {scan::kF11, scan::kF12, 137},
};
constexpr RemapRow kShiftRows[] = {
    {scan::kF1, scan::kF10, 84},
    {scan::kF11, scan::kF12, 135},
};
constexpr RemapRow kPlainRows[] = {
    {scan::kF11, scan::kF12, 133},
};

// Ctrl with the keypad's keys, Home to Del: a table the system names (upper
// case), where the rows above are only our layout of the rest.
constexpr std::uint16_t CTRLKEYPADKEYS[scan::kDelete - scan::kHome + 1] = {
    119, 141, 132, 142, 115, 143, 116, 78, 117, 145, 118, 146, 147};

// The code the rows give the key, or its scan code unchanged where no row
// lists it.
template <std::size_t N>
std::uint16_t remap(const RemapRow (&rows)[N], std::uint16_t scan_code) {
  for (const RemapRow& row : rows)
    if (scan_code >= row.first && scan_code <= row.last)
      return static_cast<std::uint16_t>(row.code + (scan_code - row.first));
  return scan_code;
}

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
    } else if (key.character == char_code::kTab &&
               (key.control_key_state & platform::kShiftPressed)) {
      // Shift+Tab: an extended key, at Tab's scan code.
      SPECIALKEY = true;
      SCANCODE = scan::kTab;
    } else {
      SPECIALKEY = false;
      SCANCODE = key.character;
    }
    const int digit = platform::keypad_digit_at(key.virtual_scan_code);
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

// The events of the console's last read that are not handled yet, part of
// the lookahead: they are all handled before the console is asked again, so
// that the events a key or a paste brings cost one read, not one each.
constexpr std::uint32_t kEventBatch = 128;
platform::InputEvent g_events[kEventBatch];
std::uint32_t g_event_count = 0;
std::uint32_t g_next_event = 0;

// Handles the read events until one makes a key code ready.
bool take_read_event() {
  while (g_next_event < g_event_count)
    if (take_event(g_events[g_next_event++])) return true;
  return false;
}

// Waits for events when none are waiting. False when input has ended.
bool read_events(platform::Handle h) {
  g_next_event = 0;
  if (platform::read_console_input(h, g_events, kEventBatch, g_event_count)) return true;
  g_event_count = 0;
  return false;
}

}  // namespace

void reset_key_state() {
  SCANCODE = 0;
  SPECIALKEY = false;
  DOINGNUMCHARS = false;
  DOINGNUMCODE = 0;
  g_event_count = 0;
  g_next_event = 0;
}

bool KEYPRESSED() {
  if (SCANCODE != 0 || take_read_event()) return true;
  const platform::Handle h = input_handle();
  std::uint32_t waiting = 0;
  // Read only while the console says events are waiting: the read would
  // wait for them otherwise.
  while (platform::get_number_of_console_input_events(h, waiting) && waiting > 0) {
    if (!read_events(h) || g_event_count == 0) break;
    if (take_read_event()) return true;
  }
  return false;
}

bool key_in_lookahead() {
  return SCANCODE != 0 || take_read_event();
}

std::uint16_t READKEY(bool* ended) {
  if (ended) *ended = false;
  const platform::Handle h = input_handle();
  // The read itself waits for the next events: neither a wait of its own nor
  // asking for their number first, each a request of its own.
  while (!key_in_lookahead()) {
    if (!read_events(h)) {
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
  // The first group whose modifier is held decides alone.
  if (control_key_state & kAltHeld) return remap(kAltRows, scan_code);
  if (control_key_state & kCtrlHeld) {
    if (scan_code >= scan::kHome && scan_code <= scan::kDelete)
      return CTRLKEYPADKEYS[scan_code - scan::kHome];
    return remap(kCtrlRows, scan_code);
  }
  if (control_key_state & platform::kShiftPressed) return remap(kShiftRows, scan_code);
  return remap(kPlainRows, scan_code);
}

}  // namespace console
