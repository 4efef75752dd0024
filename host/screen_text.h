// A received screen as text: plain UTF-8, the same with the colours as ANSI
// escape sequences, and the record's fields.
#pragma once

#include <string>

#include "host/screen_message.h"

namespace host {

// One line per row of the buffer, trailing blanks cut. A cell never written
// (unit 0) is a blank; a control character or a lone surrogate is U+FFFD.
std::string plain_text(const ReceivedScreen& screen);

// Every cell of every row, each run of one attribute behind its SGR sequence
// (foreground: the low four bits, background: the next four; blue, green, red,
// intensity), each row ending with a reset.
std::string ansi_text(const ReceivedScreen& screen);

// "name=value" lines: pid, cursor_x, cursor_y, width, height, attributes,
// length, tekstas.
std::string record_text(const ReceivedScreen& screen, unsigned pid);

}  // namespace host
