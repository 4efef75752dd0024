// Value types of the console interface. They follow the shape the console
// layer expects of a character-cell console: 0-based cell coordinates, cells
// of one UTF-16 unit and a 16-bit attribute, and key events with a PC scan
// code. The coordinates, rectangles and cells have the layouts of the Windows
// console's own, so that the Windows implementation passes them through.
#pragma once

#include <cstdint>

namespace platform {

// An operating-system handle, as wide as a pointer: on Linux a file descriptor
// (or the console device's pseudo handle, which no descriptor can be), on
// Windows a HANDLE. -1 means none (on Windows, INVALID_HANDLE_VALUE).
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// 0-based cell coordinates.
struct Coord {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Coord&, const Coord&) = default;
};

// Inclusive rectangle of cells.
struct SmallRect {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  friend bool operator==(const SmallRect&, const SmallRect&) = default;
};

// One cell: a UTF-16 code unit and its attribute word (foreground colour in the
// low four bits, background in the next four).
struct CharInfo {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const CharInfo&, const CharInfo&) = default;
};

struct ScreenBufferInfo {
  Coord size;
  Coord cursor_position;
  std::uint16_t attributes = 0;
  SmallRect window;
  Coord maximum_window_size;
};

struct CursorInfo {
  std::uint32_t size = 25;
  bool visible = true;
};

// Control-key state bits of a key event.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kNumLockOn = 0x0020;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// Virtual-key codes the key layer tells apart, under the names a Windows
// console gives them (its VK_MENU is Alt, VK_CAPITAL Caps Lock).
inline constexpr std::uint16_t kVkBack = 0x08;
inline constexpr std::uint16_t kVkTab = 0x09;
inline constexpr std::uint16_t kVkReturn = 0x0D;
inline constexpr std::uint16_t kVkShift = 0x10;
inline constexpr std::uint16_t kVkControl = 0x11;
inline constexpr std::uint16_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint16_t kVkCapital = 0x14;
inline constexpr std::uint16_t kVkEscape = 0x1B;
inline constexpr std::uint16_t kVkNumLock = 0x90;
inline constexpr std::uint16_t kVkScroll = 0x91;

struct KeyEvent {
  bool key_down = true;
  std::uint16_t repeat_count = 1;
  std::uint16_t virtual_key_code = 0;
  std::uint16_t virtual_scan_code = 0;
  char16_t character = 0;  // 0 when the key gives no character
  std::uint32_t control_key_state = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

inline constexpr std::uint16_t kKeyEventType = 1;

struct InputEvent {
  std::uint16_t event_type = kKeyEventType;
  KeyEvent key;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

}  // namespace platform
