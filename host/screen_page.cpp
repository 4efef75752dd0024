/*
 * Builds the page as one string: a caption made from the record's fields, used as title and
 * closing paragraph, a style sheet, and the cells as spans. The sheet and the grid both reduce an
 * attribute to its colour byte and name its class through the same function, so every class a span
 * uses has its rule. Nothing is kept between calls.
 */
#include "host/screen_page.h"

#include <cstdint>
#include <cstdio>
#include <set>

#include "host/screen_text.h"
#include "platform/utf8.h"

namespace host {
namespace {

// The console's sixteen colours, by the number an attribute holds (blue is
// bit 0, green bit 1, red bit 2, intensity bit 3).
constexpr const char* kConsoleColours[16] = {
    "#000000", "#000080", "#008000", "#008080", "#800000", "#800080", "#808000", "#c0c0c0",
    "#808080", "#0000ff", "#00ff00", "#00ffff", "#ff0000", "#ff00ff", "#ffff00", "#ffffff",
};

// The low byte holds both colours, so cells that differ only in higher attribute bits share a
// class: 0x8007 and 0x0007 both give 07.
unsigned colour_byte(const Cell& cell) {
  return cell.attributes & 0xFFu;
}

std::string class_name(unsigned colours) {
  char text[8];
  std::snprintf(text, sizeof text, "a%02x", colours);
  return text;
}

std::string style_sheet(const ReceivedScreen& screen) {
  std::set<unsigned> used;
  for (const Cell& c : screen.cells) used.insert(colour_byte(c));
  std::string css =
      "body { background: #ffffff; color: #000000; }\n"
      "pre.screen { display: inline-block; margin: 0; font-family: monospace; font-size: 16px;"
      " line-height: 1.2; }\n"
      "pre.screen span { display: inline-block; height: 1.2em; vertical-align: top; }\n"
      "pre.screen span.cursor { box-shadow: inset 0 -0.2em currentColor; }\n";
  for (const unsigned colours : used) {
    // The low four bits pick the text colour, the next four the background: 0x1e gives class a1e,
    // #ffff00 on #000080. With one byte as input, both indexes stay below 16.
    css += "." + class_name(colours) + " { color: " + kConsoleColours[colours & 0x0F] +
           "; background: " + kConsoleColours[colours >> 4] + "; }\n";
  }
  return css;
}

void append_escaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      platform::append_utf8(out, glyph);
  }
}

std::string grid(const ReceivedScreen& screen) {
  std::string out;
  for (std::uint32_t y = 0; y < screen.height; ++y) {
    if (y > 0) out += '\n';
    for (std::uint32_t x = 0; x < screen.width; ++x) {
      const Cell& c = screen.at(x, y);
      const bool cursor = x == screen.cursor_x && y == screen.cursor_y;
      const bool after_cursor = x == screen.cursor_x + 1 && y == screen.cursor_y;
      // x == 0 is asked first, so that at(x - 1, y) is not read before the row's start. With one
      // attribute throughout and the cursor at column 2 of 5, the spans hold cells 0 to 1, 2, and
      // 3 to 4.
      if (x == 0 || cursor || after_cursor || colour_byte(c) != colour_byte(screen.at(x - 1, y))) {
        if (x > 0) out += "</span>";
        out += "<span class=\"" + class_name(colour_byte(c)) + (cursor ? " cursor" : "") + "\">";
      }
      append_escaped(out, shown_glyph(c.character));
    }
    out += "</span>";
  }
  return out;
}

}  // namespace

std::string html_page(const ReceivedScreen& screen, unsigned pid) {
  char caption[200];
  std::snprintf(caption, sizeof caption,
                "Run %u: %u x %u cells, cursor at column %u, row %u (from 0), attribute 0x%04x",
                pid, screen.width, screen.height, screen.cursor_x, screen.cursor_y,
                screen.attributes);
  return std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         caption + "</title>\n<style>\n" + style_sheet(screen) +
         "</style>\n</head>\n<body>\n<pre class=\"screen\">" + grid(screen) + "</pre>\n<p>" +
         caption + "</p>\n</body>\n</html>\n";
}

}  // namespace host
