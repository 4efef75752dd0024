// A received screen as text: plain UTF-8, the same with the colours as ANSI
// escape sequences, and the record's fields.
#pragma once

#include <cstdint>
#include <string>

#include "host/screen_message.h"

namespace host {

// The attribute a console starts with, grey on black: the colours a terminal
// shows by default.
inline constexpr std::uint16_t kDefaultAttributes = 0x07;

// What a cell shows: a blank for a cell never written (unit 0), otherwise the
// glyph the program's own terminal drew for it (a control code as its control
// picture; a C1 control, a lone surrogate or a unit not one column wide as
// U+FFFD).
char32_t shown_glyph(char16_t unit);

// One line per row of the buffer, trailing blanks cut.
std::string plain_text(const ReceivedScreen& screen);

// Every cell of every row, each run of one attribute behind its SGR sequence
// (foreground: the low four bits, background: the next four; blue, green, red,
// intensity; the default attribute as the terminal's default colours), each
// row ending with a reset.
std::string ansi_text(const ReceivedScreen& screen);

// "name=value" lines: pid, cursor_x, cursor_y, width, height, attributes,
// length, tekstas (the cells' address, under the name the saved files have
// always given it).
std::string record_text(const ReceivedScreen& screen, unsigned pid);

}  // namespace host
