/*
 * Translates characters, control bytes and key numbers into the key presses of a US PC keyboard.
 * Character lookups share one layout table; control bytes reach it through key_for_character() and
 * then replace the character and add Ctrl. Function and keypad keys are found from their number,
 * and a number out of range gives an empty key. A character the layout lacks still gives a key,
 * one that carries the character without key codes.
 */
#include "platform/common/pc_keys.h"

#include <array>

namespace platform {
namespace {

// One key of the US layout's typing block: scan code, virtual-key code, and
// the characters it types without and with Shift.
struct LayoutKey {
  // Scan code first, whereas the PcKey initialisers below put the virtual-key code first.
  std::uint16_t scan_code;
  std::uint16_t virtual_key;
  char plain;
  char shifted;
};

// For letters and digits the virtual-key code is the ASCII code of the digit or capital letter.
constexpr LayoutKey kUsLayout[] = {
    {0x02, '1', '1', '!'},   {0x03, '2', '2', '@'},   {0x04, '3', '3', '#'},
    {0x05, '4', '4', '$'},   {0x06, '5', '5', '%'},   {0x07, '6', '6', '^'},
    {0x08, '7', '7', '&'},   {0x09, '8', '8', '*'},   {0x0A, '9', '9', '('},
    {0x0B, '0', '0', ')'},   {0x0C, 0xBD, '-', '_'},  {0x0D, 0xBB, '=', '+'},
    {0x10, 'Q', 'q', 'Q'},   {0x11, 'W', 'w', 'W'},   {0x12, 'E', 'e', 'E'},
    {0x13, 'R', 'r', 'R'},   {0x14, 'T', 't', 'T'},   {0x15, 'Y', 'y', 'Y'},
    {0x16, 'U', 'u', 'U'},   {0x17, 'I', 'i', 'I'},   {0x18, 'O', 'o', 'O'},
    {0x19, 'P', 'p', 'P'},   {0x1A, 0xDB, '[', '{'},  {0x1B, 0xDD, ']', '}'},
    {0x1E, 'A', 'a', 'A'},   {0x1F, 'S', 's', 'S'},   {0x20, 'D', 'd', 'D'},
    {0x21, 'F', 'f', 'F'},   {0x22, 'G', 'g', 'G'},   {0x23, 'H', 'h', 'H'},
    {0x24, 'J', 'j', 'J'},   {0x25, 'K', 'k', 'K'},   {0x26, 'L', 'l', 'L'},
    {0x27, 0xBA, ';', ':'},  {0x28, 0xDE, '\'', '"'}, {0x29, 0xC0, '`', '~'},
    {0x2B, 0xDC, '\\', '|'}, {0x2C, 'Z', 'z', 'Z'},   {0x2D, 'X', 'x', 'X'},
    {0x2E, 'C', 'c', 'C'},   {0x2F, 'V', 'v', 'V'},   {0x30, 'B', 'b', 'B'},
    {0x31, 'N', 'n', 'N'},   {0x32, 'M', 'm', 'M'},   {0x33, 0xBC, ',', '<'},
    {0x34, 0xBE, '.', '>'},  {0x35, 0xBF, '/', '?'},  {0x39, 0x20, ' ', ' '},
};

// The keys the keypad digits 0 to 9 are with Num Lock off, in the order of
// the digits.
constexpr std::array<PcKey, 10> kKeypadNavigation = {
    pc_key::kInsert,      pc_key::kEnd,   pc_key::kDown, pc_key::kPageDown, pc_key::kLeft,
    pc_key::kKeypadBegin, pc_key::kRight, pc_key::kHome, pc_key::kUp,       pc_key::kPageUp};

// The same places as the keypad's table of digits.
static_assert([] {
  for (std::size_t digit = 0; digit < kKeypadNavigation.size(); ++digit)
    if (kKeypadNavigation[digit].scan_code != kKeypadDigitScanCodes[digit]) return false;
  return true;
}());

// Finds a key by either of its characters: '1' and '!' both lead to scan code 0x02. No character
// stands under two keys, so the order of the table does not matter. Null when the layout lacks the
// character.
const LayoutKey* find_layout_key(char32_t c) {
  for (const LayoutKey& k : kUsLayout)
    if (static_cast<unsigned char>(k.plain) == c || static_cast<unsigned char>(k.shifted) == c)
      return &k;
  return nullptr;
}

}  // namespace

PcKey function_key(int n) {
  if (n < 1 || n > 12) return {};
  // F1 to F10 stand in a row of scan codes; F11 and F12 were added later.
  const int scan_code = n <= 10 ? scan::kF1 + n - 1 : scan::kF11 + n - 11;
  // Virtual-key codes run on without the gap the scan codes have: F5 is 0x74 with kF1 + 4, F12 is
  // 0x7B with kF11 + 1.
  return PcKey{static_cast<std::uint16_t>(0x70 + n - 1), static_cast<std::uint16_t>(scan_code), 0,
               false};
}

PcKey keypad_digit_key(int digit) {
  if (digit < 0 || digit > 9) return {};
  // Digit 7 gives virtual-key code 0x67 and the character '7'.
  return PcKey{static_cast<std::uint16_t>(0x60 + digit),
               kKeypadDigitScanCodes[static_cast<std::size_t>(digit)],
               static_cast<char16_t>(u'0' + digit), false};
}

PcKey keypad_navigation_key(int digit) {
  if (digit < 0 || digit > 9) return {};
  // Not enhanced: the cursor block's keys, at the keypad's places.
  PcKey key = kKeypadNavigation[static_cast<std::size_t>(digit)];
  key.enhanced = false;
  return key;
}

TypedKey key_for_character(char32_t c) {
  const LayoutKey* k = c < 0x80 ? find_layout_key(c) : nullptr;
  // A character above U+FFFF does not fit one UTF-16 unit, so its key carries 0.
  if (!k) return TypedKey{PcKey{0, 0, c < 0x10000 ? static_cast<char16_t>(c) : char16_t{0}, false}};
  // '!' is the 1 key with Shift. Space has the same character in both columns, and the second test
  // keeps Shift off it.
  const bool shift = static_cast<unsigned char>(k->shifted) == c && k->shifted != k->plain;
  return TypedKey{PcKey{k->virtual_key, k->scan_code, static_cast<char16_t>(c), false},
                  shift ? kShiftPressed : 0};
}

TypedKey key_for_control_byte(unsigned char b) {
  switch (b) {
    case char_code::kEnter:
      return TypedKey{pc_key::kEnter};
    case char_code::kTab:
      return TypedKey{pc_key::kTab};
    case char_code::kEscape:
      return TypedKey{pc_key::kEscape};
    case char_code::kBackspace:
    case char_code::kDelete:
      return TypedKey{pc_key::kBackspace};
    case 0:
      // Byte 0 is Ctrl+Space; it must be caught here, as kKeyOfCode has no key for it.
      return TypedKey{PcKey{0x20, scan::kSpace, 0, false}, kLeftCtrlPressed};
    default:
      break;
  }
  // Keeps the index inside the 32 entries of kKeyOfCode.
  if (b > 31) return {};
  // Ctrl+letter, and Ctrl with the four keys after Z in the ASCII order.
  static constexpr char kKeyOfCode[32] = {0,   'a', 'b', 'c', 'd', 'e', 'f',  'g', 'h', 'i', 'j',
                                          'k', 'l', 'm', 'n', 'o', 'p', 'q',  'r', 's', 't', 'u',
                                          'v', 'w', 'x', 'y', 'z', '[', '\\', ']', '^', '_'};
  TypedKey typed = key_for_character(static_cast<unsigned char>(kKeyOfCode[b]));
  // The key reports the control byte in place of the letter: 3 finds 'c', scan code 0x2E, and the
  // press carries character 3.
  typed.key.character = b;
  // Added to the modifiers, not assigned: 30 finds '^', which is Shift with the 6 key, and that
  // Shift must stay.
  typed.modifiers |= kLeftCtrlPressed;
  return typed;
}

// What the key that types `c` gives with Shift: 'a' gives 'A', '1' gives '!'. A character that is
// already shifted, or not on the layout, comes back unchanged.
char32_t shifted_character(char32_t c) {
  const LayoutKey* k = c < 0x80 ? find_layout_key(c) : nullptr;
  return k ? static_cast<unsigned char>(k->shifted) : c;
}

// The reverse of kKeyOfCode for codes 1 to 31, with capitals accepted too: 'c' and 'C' both give
// 3. 0 means that `c` has no control character here.
char16_t control_character(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c - 'A' + 1);
  switch (c) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    case '^':
      return 30;
    case '_':
      return 31;
    default:
      return 0;
  }
}

}  // namespace platform
