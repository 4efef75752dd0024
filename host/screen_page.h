// A received screen as one self-contained HTML page (no scripts, nothing
// loaded from elsewhere): the cells in a monospace grid, each in the colours
// of its console attribute, the cursor's cell underlined as a console's
// cursor is, and the record's fields under it.
#pragma once

#include <string>

#include "host/screen_message.h"

namespace host {

// The page. Each row is one line of the grid; each run of cells of one
// attribute is a <span class="aXX"> (XX: the attribute's colour byte in hex),
// the cursor's cell one of its own, marked "cursor". A cell shows what the
// text files show for it (shown_glyph).
std::string html_page(const ReceivedScreen& screen, unsigned pid);

}  // namespace host
