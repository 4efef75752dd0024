// The keys of a PC keyboard as a console reports them: virtual-key code, set-1
// scan code, the character the key gives unmodified, and whether it is one of
// the enhanced keys (the cursor block, keypad Enter and keypad "/"). A
// terminal sends characters and escape sequences, not keys; the decoders use
// these tables to name the key behind what the terminal sent.
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace platform {

struct PcKey {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  bool enhanced = false;
};

namespace pc_key {
// The cursor and editing block.
inline constexpr PcKey kUp{0x26, 0x48, 0, true};
inline constexpr PcKey kDown{0x28, 0x50, 0, true};
inline constexpr PcKey kLeft{0x25, 0x4B, 0, true};
inline constexpr PcKey kRight{0x27, 0x4D, 0, true};
inline constexpr PcKey kHome{0x24, 0x47, 0, true};
inline constexpr PcKey kEnd{0x23, 0x4F, 0, true};
inline constexpr PcKey kPageUp{0x21, 0x49, 0, true};
inline constexpr PcKey kPageDown{0x22, 0x51, 0, true};
inline constexpr PcKey kInsert{0x2D, 0x52, 0, true};
inline constexpr PcKey kDelete{0x2E, 0x53, 0, true};
// The main block's control keys.
inline constexpr PcKey kEnter{kVkReturn, 0x1C, 13, false};
inline constexpr PcKey kBackspace{kVkBack, 0x0E, 8, false};
inline constexpr PcKey kTab{kVkTab, 0x0F, 9, false};
inline constexpr PcKey kEscape{kVkEscape, 0x01, 27, false};
// The keypad with Num Lock off: the cursor block's codes at the keypad's
// positions, not enhanced. Keypad 5 is "Clear".
inline constexpr PcKey kKeypadBegin{0x0C, 0x4C, 0, false};
// The keypad's own keys.
inline constexpr PcKey kKeypadEnter{kVkReturn, 0x1C, 13, true};
inline constexpr PcKey kKeypadDivide{0x6F, 0x35, u'/', true};
inline constexpr PcKey kKeypadMultiply{0x6A, 0x37, u'*', false};
inline constexpr PcKey kKeypadSubtract{0x6D, 0x4A, u'-', false};
inline constexpr PcKey kKeypadAdd{0x6B, 0x4E, u'+', false};
inline constexpr PcKey kKeypadDecimal{0x6E, 0x53, u'.', false};
// Modifiers and locks, reported as keys of their own by terminals that send
// key releases.
inline constexpr PcKey kLeftShift{kVkShift, 0x2A, 0, false};
inline constexpr PcKey kRightShift{kVkShift, 0x36, 0, false};
inline constexpr PcKey kLeftControl{kVkControl, 0x1D, 0, false};
inline constexpr PcKey kRightControl{kVkControl, 0x1D, 0, true};
inline constexpr PcKey kLeftAlt{kVkMenu, 0x38, 0, false};
inline constexpr PcKey kRightAlt{kVkMenu, 0x38, 0, true};
inline constexpr PcKey kCapsLock{kVkCapital, 0x3A, 0, false};
inline constexpr PcKey kNumLock{kVkNumLock, 0x45, 0, false};
inline constexpr PcKey kScrollLock{kVkScroll, 0x46, 0, false};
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
