// The keys of a PC keyboard as a console reports them: virtual-key code, set-1
// scan code, the character the key gives unmodified, and whether it is one of
// the enhanced keys (the cursor block, keypad Enter and keypad "/"). A
// terminal sends characters and escape sequences, not keys; the decoders use
// these tables to name the key behind what the terminal sent.
#pragma once

#include <cstdint>

#include "platform/console_types.h"
#include "platform/key_codes.h"

namespace platform {

struct PcKey {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  bool enhanced = false;
};

namespace pc_key {
// The cursor and editing block.
inline constexpr PcKey kUp{0x26, scan::kUp, 0, true};
inline constexpr PcKey kDown{0x28, scan::kDown, 0, true};
inline constexpr PcKey kLeft{0x25, scan::kLeft, 0, true};
inline constexpr PcKey kRight{0x27, scan::kRight, 0, true};
inline constexpr PcKey kHome{0x24, scan::kHome, 0, true};
inline constexpr PcKey kEnd{0x23, scan::kEnd, 0, true};
inline constexpr PcKey kPageUp{0x21, scan::kPageUp, 0, true};
inline constexpr PcKey kPageDown{0x22, scan::kPageDown, 0, true};
inline constexpr PcKey kInsert{0x2D, scan::kInsert, 0, true};
inline constexpr PcKey kDelete{0x2E, scan::kDelete, 0, true};
// The main block's control keys.
inline constexpr PcKey kEnter{kVkReturn, scan::kEnter, char_code::kEnter, false};
inline constexpr PcKey kBackspace{kVkBack, scan::kBackspace, char_code::kBackspace, false};
inline constexpr PcKey kTab{kVkTab, scan::kTab, char_code::kTab, false};
inline constexpr PcKey kEscape{kVkEscape, scan::kEscape, char_code::kEscape, false};
// The keypad with Num Lock off: the cursor block's codes at the keypad's
// positions, not enhanced (the digits' places are keypad_navigation_key).
// Keypad 5 is "Clear", keypad "." is Del.
inline constexpr PcKey kKeypadBegin{0x0C, scan::kKeypadBegin, 0, false};
inline constexpr PcKey kKeypadDelete{0x2E, scan::kDelete, 0, false};
// The keypad's own keys.
inline constexpr PcKey kKeypadEnter{kVkReturn, scan::kEnter, char_code::kEnter, true};
inline constexpr PcKey kKeypadDivide{0x6F, scan::kSlash, u'/', true};
inline constexpr PcKey kKeypadMultiply{0x6A, scan::kKeypadMultiply, u'*', false};
inline constexpr PcKey kKeypadSubtract{0x6D, scan::kKeypadSubtract, u'-', false};
inline constexpr PcKey kKeypadAdd{0x6B, scan::kKeypadAdd, u'+', false};
inline constexpr PcKey kKeypadDecimal{0x6E, scan::kDelete, u'.', false};
// Modifiers and locks, reported as keys of their own by terminals that send
// key releases.
inline constexpr PcKey kLeftShift{kVkShift, scan::kLeftShift, 0, false};
inline constexpr PcKey kRightShift{kVkShift, scan::kRightShift, 0, false};
inline constexpr PcKey kLeftControl{kVkControl, scan::kControl, 0, false};
inline constexpr PcKey kRightControl{kVkControl, scan::kControl, 0, true};
inline constexpr PcKey kLeftAlt{kVkMenu, scan::kAlt, 0, false};
inline constexpr PcKey kRightAlt{kVkMenu, scan::kAlt, 0, true};
inline constexpr PcKey kCapsLock{kVkCapital, scan::kCapsLock, 0, false};
inline constexpr PcKey kNumLock{kVkNumLock, scan::kNumLock, 0, false};
inline constexpr PcKey kScrollLock{kVkScroll, scan::kScrollLock, 0, false};
}  // namespace pc_key

// F1..F12 (n = 1..12).
PcKey function_key(int n);
// Keypad digit 0..9 with Num Lock on: the digit as character, at the keypad
// position whose scan code the Alt+keypad entry of character codes reads.
PcKey keypad_digit_key(int digit);
// The same position with Num Lock off (Ins, End, Down, ... PgUp), not enhanced.
PcKey keypad_navigation_key(int digit);

// A key and the modifiers (control-key state bits) held to type something.
struct TypedKey {
  PcKey key;
  std::uint32_t modifiers = 0;
};

// The key of a US keyboard that types the ASCII character `c` (printable or
// space), with Shift when typing it needs Shift. A character that no key of
// that layout types (anything beyond ASCII) gives a key without virtual-key
// and scan code that only carries the character (0 beyond 16 bits).
TypedKey key_for_character(char32_t c);

// What a terminal's control byte (0..31 and DEL) stands for: CR is Enter, TAB
// is Tab, ESC is Esc, DEL and BS are Backspace; the others are Ctrl with a key
// (LF is Ctrl+J, 0 is Ctrl+Space, 28..31 are Ctrl with \ ] ^ _).
TypedKey key_for_control_byte(unsigned char b);

// The character the key of `c` gives with Shift held (for ASCII letters,
// digits and punctuation on a US keyboard); `c` itself otherwise.
char32_t shifted_character(char32_t c);

// The control code Ctrl with the key of `c` gives (Ctrl+A is 1, Ctrl+[ is 27),
// or 0 when the key gives none.
char16_t control_character(char32_t c);

}  // namespace platform
