#include "platform/terminal/plain_text_renderer.h"

#include <algorithm>

#include "platform/cell_glyph.h"

namespace platform {
namespace {

// The UTF-8 bytes of a unit's glyph (at most three: glyphs are in the BMP).
std::size_t encode_glyph(char16_t unit, char* out) {
  const char32_t c = cell_glyph(unit);
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

std::int64_t PlainTextRenderer::follow_scrolls(ScreenBuffer& screen) {
  const int scrolls = screen.take_pending_scrolls();
  gone_ = screen.take_scrolled_off_rows();
  first_gone_ = scrolled_;
  scrolled_ += scrolls;
  return scrolled_ + screen.cursor().y;
}

// The cells of `line`, or null where that row is no longer known.
const CharInfo* PlainTextRenderer::row_cells(const ScreenBuffer& screen, std::int64_t line) const {
  const int width = screen.size().x;
  if (line >= scrolled_) return &screen.at(0, static_cast<int>(line - scrolled_));
  const std::int64_t k = line - first_gone_;
  if (k < 0 || static_cast<std::size_t>(k + 1) * width > gone_.size()) return nullptr;
  return gone_.data() + static_cast<std::size_t>(k) * width;
}

void PlainTextRenderer::write_cells(const CharInfo* cells, int from, int to) {
  for (int x = from; x < to; ++x) {
    char bytes[3];
    text_.append(bytes, encode_glyph(cells[x].character, bytes));
  }
}

// The rest of the current line's row, without its trailing blanks, and the
// line break after it unless the row runs on into the next.
void PlainTextRenderer::end_line(const CharInfo* cells, int width) {
  bool runs_on = false;
  if (cells) {
    int end = width;
    while (end > column_ && cells[end - 1].character == u' ') --end;
    write_cells(cells, column_, end);
    runs_on = cells[width - 1].character != u' ';
  }
  if (line_end_shown_)
    line_end_shown_ = false;
  else if (!runs_on)
    text_ += line_end_;
  ++line_;
  column_ = 0;
}

void PlainTextRenderer::advance(ScreenBuffer& screen, bool up_to_cursor) {
  writing_ = true;
  const std::int64_t cursor_line = follow_scrolls(screen);
  if (echo_shown_) {
    writing_ = false;
    return;
  }
  const int width = screen.size().x;
  if (cursor_line < line_) {
    // Back up the window: what was written so far ends its line.
    if (column_ > 0 && !line_end_shown_) text_ += line_end_;
    line_end_shown_ = false;
    line_ = cursor_line;
    column_ = 0;
  }
  while (line_ < cursor_line) end_line(row_cells(screen, line_), width);
  if (up_to_cursor && screen.cursor().x > column_) {
    write_cells(&screen.at(0, screen.cursor().y), column_, screen.cursor().x);
    column_ = screen.cursor().x;
  }
  if (!text_.empty()) sink_(text_);
  text_.clear();
  writing_ = false;
}

void PlainTextRenderer::present(ScreenBuffer& screen) {
  advance(screen, false);
}

void PlainTextRenderer::present_before_input(ScreenBuffer& screen) {
  // A typed line that the device showed without its end (the input ended in
  // the middle of it) stands there as typed: the output goes on behind it.
  if (echo_shown_) {
    typed_line_ended(screen);
    line_end_shown_ = false;
  }
  advance(screen, true);
}

void PlainTextRenderer::typed_line_taken() {
  echo_shown_ = true;
}

void PlainTextRenderer::typed_line_ended(ScreenBuffer& screen) {
  // Everything up to the cursor is what the device showed: the echo may
  // have wrapped onto rows below the prompt's.
  echo_shown_ = false;
  line_ = follow_scrolls(screen);
  column_ = screen.cursor().x;
  line_end_shown_ = true;
}

void PlainTextRenderer::finish(const ScreenBuffer& screen) {
  if (writing_ || echo_shown_) return;
  if (scrolled_ + screen.pending_scrolls() + screen.cursor().y != line_) return;
  const int width = screen.size().x;
  const CharInfo* cells = &screen.at(0, screen.cursor().y);
  int end = width;
  while (end > screen.cursor().x && end > column_ && cells[end - 1].character == u' ') --end;
  if (column_ == 0 && end == 0) return;
  // A row's glyphs and the line break, in one write.
  constexpr int kMaxRow = 1024;
  constexpr std::size_t kMaxLineEnd = 2;
  char bytes[3 * kMaxRow + kMaxLineEnd];
  std::size_t n = 0;
  for (int x = column_; x < end && x < kMaxRow; ++x)
    n += encode_glyph(cells[x].character, bytes + n);
  if (!line_end_shown_)
    for (std::size_t k = 0; k < line_end_.size() && k < kMaxLineEnd; ++k) bytes[n++] = line_end_[k];
  column_ = 0;
  ++line_;
  line_end_shown_ = false;
  if (n > 0) sink_(std::string_view(bytes, n));
}

}  // namespace platform
