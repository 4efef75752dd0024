/*
 * Turns the HTML of a saved screen back into rows of cells and a cursor position, and refuses a
 * grid that departs from the expected form. The style sheet is read first, into a map from colour
 * byte to a pair of colours. The text between the pre tags is then walked match by match, and each
 * span's decoded glyphs become cells with the colours of its class. A refusal leaves the reason in
 * the error string and the rows read so far in the page.
 */
#include "tests/support/screen_page_reader.h"

#include <map>
#include <regex>
#include <utility>

#include "platform/utf8.h"

namespace testing_support {
namespace {

using Colours = std::pair<std::string, std::string>;

std::map<unsigned, Colours> style_colours(const std::string& html) {
  std::map<unsigned, Colours> classes;
  static const std::regex rule(
      R"(\.a([0-9a-f]{2}) \{ color: (#[0-9a-f]{6}); background: (#[0-9a-f]{6}); \})");
  // A rule in another form is passed over, so its class is missed only when a span uses it. Class
  // a1f is stored under 0x1f, and a later rule for the same class replaces the earlier one.
  for (std::sregex_iterator it(html.begin(), html.end(), rule), end; it != end; ++it)
    classes[static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 16))] = {(*it)[2], (*it)[3]};
  return classes;
}

// The text of a span with its entities resolved.
bool decode_text(const std::string& text, std::vector<char32_t>& glyphs) {
  static const std::map<std::string, char32_t> entities = {
      {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}};
  std::size_t k = 0;
  while (k < text.size()) {
    // Only the four entities of the table are known; a bare ampersand or a numeric reference makes
    // the whole span fail.
    if (text[k] == '&') {
      const std::size_t end = text.find(';', k);
      if (end == std::string::npos) return false;
      const auto e = entities.find(text.substr(k, end - k + 1));
      if (e == entities.end()) return false;
      glyphs.push_back(e->second);
      k = end + 1;
      continue;
    }
    const platform::Utf8Step step = platform::decode_utf8(std::string_view(text).substr(k));
    if (step.kind != platform::Utf8Kind::kComplete) return false;
    glyphs.push_back(step.code_point);
    k += step.length;
  }
  return true;
}

}  // namespace

bool read_screen_page(const std::string& html, ScreenPage& page, std::string& error) {
  page = ScreenPage{};
  const std::map<unsigned, Colours> classes = style_colours(html);
  const std::string open = "<pre class=\"screen\">";
  const std::size_t start = html.find(open);
  // Without the opening tag this searches from npos and finds nothing either.
  const std::size_t stop = html.find("</pre>", start);
  if (start == std::string::npos || stop == std::string::npos) {
    error = "no grid";
    return false;
  }
  static const std::regex span(R"(<span class="a([0-9a-f]{2})( cursor)?">([^<]*)</span>|(\n))");
  const std::string grid = html.substr(start + open.size(), stop - start - open.size());
  page.rows.emplace_back();
  std::size_t at = 0;
  for (std::sregex_iterator it(grid.begin(), grid.end(), span), end; it != end; ++it) {
    const std::smatch& m = *it;
    // The iterator skips whatever the pattern does not match, so a match that starts beyond the
    // end of the last one reveals text in between.
    if (static_cast<std::size_t>(m.position()) != at) {
      error = "stray text in the grid: " + grid.substr(at, 40);
      return false;
    }
    at += static_cast<std::size_t>(m.length());
    // A line end opens the next row at once, so a grid that ends in one has an empty last row.
    if (m[4].matched) {
      page.rows.emplace_back();
      continue;
    }
    const auto colours = static_cast<unsigned>(std::stoul(m[1].str(), nullptr, 16));
    const auto style = classes.find(colours);
    if (style == classes.end()) {
      error = "class a" + m[1].str() + " has no colours";
      return false;
    }
    std::vector<char32_t> glyphs;
    if (!decode_text(m[3].str(), glyphs)) {
      error = "not text: " + m[3].str();
      return false;
    }
    if (m[2].matched) {
      if (page.cursor_x >= 0 || glyphs.size() != 1) {
        error = "the cursor is not one cell";
        return false;
      }
      // Taken before the glyph is appended, so the row's present length is the cursor's column,
      // counted from 0.
      page.cursor_x = static_cast<int>(page.rows.back().size());
      page.cursor_y = static_cast<int>(page.rows.size()) - 1;
    }
    for (const char32_t g : glyphs)
      page.rows.back().push_back(PageCell{g, colours, style->second.first, style->second.second});
  }
  // Text after the last match never meets the check in the loop.
  if (at != grid.size()) {
    error = "stray text at the end of the grid";
    return false;
  }
  if (page.cursor_x < 0) {
    error = "no cursor";
    return false;
  }
  return true;
}

}  // namespace testing_support
