// Reads a saved screen page (screen-N.html) back into cells, as a browser
// would lay them out: each character of the grid one cell, rows at the line
// ends, each cell with the colours its class has in the page's style sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PageCell {
  char32_t glyph = 0;
  unsigned colours = 0;    // the attribute's colour byte the cell's class names
  std::string foreground;  // "#rrggbb", from the style sheet
  std::string background;
};

struct ScreenPage {
  std::vector<std::vector<PageCell>> rows;
  int cursor_x = -1;  // the cell marked as the cursor's
  int cursor_y = -1;
};

// False, with the reason in `error`, when the page holds no grid of cells in
// the expected form, or marks no cursor, or more than one.
bool read_screen_page(const std::string& html, ScreenPage& page, std::string& error);

}  // namespace testing_support
