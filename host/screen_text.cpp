#include "host/screen_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/cell_glyph.h"
#include "platform/utf8.h"

namespace host {
namespace {

// A cell as text: a blank for a cell never written, otherwise what the
// program's terminal showed for it, so that a file shown in a terminal draws
// every cell in one column and never acts on a control code in it.
void append_utf8(std::string& out, char16_t c) {
  platform::append_utf8(out, shown_glyph(c));
}

// Console colour bits are blue, green, red; ANSI numbers them red, green, blue.
int ansi_colour(unsigned bits) {
  return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
}

// The program draws its default attribute in the terminal's own colours.
std::string sgr(std::uint16_t attributes) {
  if ((attributes & 0xFF) == kDefaultAttributes) return "\x1b[0m";
  const unsigned fg = attributes & 0x0F;
  const unsigned bg = (attributes >> 4) & 0x0F;
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[0;%d;%dm", ((fg & 8) ? 90 : 30) + ansi_colour(fg),
                ((bg & 8) ? 100 : 40) + ansi_colour(bg));
  return text;
}

}  // namespace

char32_t shown_glyph(char16_t unit) {
  return unit == 0 ? U' ' : platform::cell_glyph(unit);
}

std::string plain_text(const ReceivedScreen& screen) {
  std::string out;
  for (std::uint32_t y = 0; y < screen.height; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < screen.width; ++x) append_utf8(row, screen.at(x, y).character);
    row.erase(row.find_last_not_of(' ') + 1);
    out += row;
    out += '\n';
  }
  return out;
}

std::string ansi_text(const ReceivedScreen& screen) {
  std::string out;
  for (std::uint32_t y = 0; y < screen.height; ++y) {
    for (std::uint32_t x = 0; x < screen.width; ++x) {
      const Cell& c = screen.at(x, y);
      if (x == 0 || c.attributes != screen.at(x - 1, y).attributes) out += sgr(c.attributes);
      append_utf8(out, c.character);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

std::string record_text(const ReceivedScreen& screen, unsigned pid) {
  char text[256];
  std::snprintf(text, sizeof text,
                "pid=%u\ncursor_x=%u\ncursor_y=%u\nwidth=%u\nheight=%u\nattributes=0x%04x\n"
                "length=%d\ntekstas=0x%08x\n",
                pid, screen.cursor_x, screen.cursor_y, screen.width, screen.height,
                screen.attributes, screen.length, screen.cells_address);
  return text;
}

}  // namespace host
