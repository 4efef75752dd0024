// What a terminal is sent for one cell of the screen buffer. A cell holds one
// UTF-16 unit that the program stored uninterpreted; the terminal must draw it
// in exactly one column and must never act on it. Control codes become their
// control pictures; units a terminal would draw in two columns or in none, or
// might act on, and lone surrogates become U+FFFD.
#pragma once

#include "platform/utf8.h"

namespace platform {

inline constexpr char32_t kSubstituteGlyph = 0xFFFD;

// The code point drawn for the cell's unit.
char32_t cell_glyph(char16_t unit);

// True when `unit` is drawn as itself.
bool drawn_as_itself(char16_t unit);

}  // namespace platform
