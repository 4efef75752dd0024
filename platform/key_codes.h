// The numbers keys go by, as a PC console reports them: the set-1 scan code
// of a key's place on the keyboard, and the character codes of the control
// keys. A console reports the same numbers whatever drives it (the Windows
// console, or our terminal adapter that names the key behind what a terminal
// sent), so the key decoders, the remapping of extended keys and the line
// editor all name keys by these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// Set-1 scan codes. Without a modifier the second code of an extended key is
// its scan code, so the line editor's extended codes are these as well.
namespace scan {
inline constexpr std::uint16_t kEscape = 0x01;
// The digit row: 1 to 9, 0, "-" and "=" are 0x02 to 0x0D.
inline constexpr std::uint16_t kDigit1 = 0x02;
inline constexpr std::uint16_t kEquals = 0x0D;
inline constexpr std::uint16_t kBackspace = 0x0E;
inline constexpr std::uint16_t kTab = 0x0F;
// Enter, and keypad Enter, which is the enhanced key at the same code.
inline constexpr std::uint16_t kEnter = 0x1C;
inline constexpr std::uint16_t kControl = 0x1D;
inline constexpr std::uint16_t kLeftShift = 0x2A;
// "/", and keypad "/", the enhanced key at the same code.
inline constexpr std::uint16_t kSlash = 0x35;
inline constexpr std::uint16_t kRightShift = 0x36;
inline constexpr std::uint16_t kKeypadMultiply = 0x37;
inline constexpr std::uint16_t kAlt = 0x38;
inline constexpr std::uint16_t kSpace = 0x39;
inline constexpr std::uint16_t kCapsLock = 0x3A;
// F1 to F10 are 0x3B to 0x44; F11 and F12 come later.
inline constexpr std::uint16_t kF1 = 0x3B;
inline constexpr std::uint16_t kF10 = 0x44;
inline constexpr std::uint16_t kNumLock = 0x45;
inline constexpr std::uint16_t kScrollLock = 0x46;
// The keypad, named by its meaning with Num Lock off; the cursor block
// (enhanced) shares these codes.
inline constexpr std::uint16_t kHome = 0x47;
inline constexpr std::uint16_t kUp = 0x48;
inline constexpr std::uint16_t kPageUp = 0x49;
inline constexpr std::uint16_t kKeypadSubtract = 0x4A;
inline constexpr std::uint16_t kLeft = 0x4B;
inline constexpr std::uint16_t kKeypadBegin = 0x4C;  // keypad 5, "Clear"
inline constexpr std::uint16_t kRight = 0x4D;
inline constexpr std::uint16_t kKeypadAdd = 0x4E;
inline constexpr std::uint16_t kEnd = 0x4F;
inline constexpr std::uint16_t kDown = 0x50;
inline constexpr std::uint16_t kPageDown = 0x51;
inline constexpr std::uint16_t kInsert = 0x52;
inline constexpr std::uint16_t kDelete = 0x53;  // keypad "."
inline constexpr std::uint16_t kF11 = 0x57;
inline constexpr std::uint16_t kF12 = 0x58;
}  // namespace scan

// The keypad's digits 0 to 9: the scan codes of their places, which the
// Alt+keypad entry of character codes reads (Ins, End, Down, PgDn, Left,
// Clear, Right, Home, Up, PgUp with Num Lock off).
inline constexpr std::array<std::uint16_t, 10> kKeypadDigitScanCodes = {
    scan::kInsert,      scan::kEnd,   scan::kDown, scan::kPageDown, scan::kLeft,
    scan::kKeypadBegin, scan::kRight, scan::kHome, scan::kUp,       scan::kPageUp};

// The keypad digit whose place has `scan_code`, or -1.
constexpr int keypad_digit_at(std::uint16_t scan_code) {
  for (std::size_t digit = 0; digit < kKeypadDigitScanCodes.size(); ++digit)
    if (kKeypadDigitScanCodes[digit] == scan_code) return static_cast<int>(digit);
  return -1;
}

// The character codes of the control keys, as a key event carries them.
namespace char_code {
inline constexpr char16_t kBackspace = 8;  // also Ctrl+H
inline constexpr char16_t kTab = 9;        // also Ctrl+I
inline constexpr char16_t kLineFeed = 10;  // Ctrl+J
inline constexpr char16_t kEnter = 13;     // carriage return; also Ctrl+M
inline constexpr char16_t kCtrlS = 19;
inline constexpr char16_t kCtrlY = 25;
inline constexpr char16_t kCtrlZ = 26;
inline constexpr char16_t kEscape = 27;  // also Ctrl+[
inline constexpr char16_t kSpace = 32;   // the first printable ASCII character
// What a terminal's Backspace key sends; a console reports it as Backspace.
// The last control code, just past the printable ASCII characters.
inline constexpr char16_t kDelete = 127;

// Printable ASCII, the blank to "~": the same character in every code page.
constexpr bool is_printable_ascii(char16_t c) {
  return c >= kSpace && c < kDelete;
}
}  // namespace char_code

}  // namespace platform
