#include "platform/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cell_glyph.h"

namespace platform {
namespace {

constexpr std::uint16_t kDefaultAttributes = 0x07;
// A move by reprinting the cells in between pays only for short gaps.
constexpr int kMaxReprint = 8;
// Erasing the rest of a row (3 bytes) pays once that many blanks are due.
constexpr int kMinErasedBlanks = 4;

// Only the colour byte of an attribute reaches the terminal.
CharInfo shown(const CharInfo& cell) {
  return CharInfo{cell.character, static_cast<std::uint16_t>(cell.attributes & 0xFF)};
}

bool default_blank(const CharInfo& cell) {
  return cell.character == u' ' && (cell.attributes & 0xFF) == kDefaultAttributes;
}

// Console colours take bit 0 for blue and bit 2 for red; the terminal's
// palette numbers the other way round. Bit 3 is the bright half.
int palette_index(int console_colour) {
  return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
}

int foreground_code(std::uint16_t attributes) {
  const int c = attributes & 0x0F;
  return (c & 8 ? 90 : 30) + palette_index(c);
}

int background_code(std::uint16_t attributes) {
  const int c = (attributes >> 4) & 0x0F;
  return (c & 8 ? 100 : 40) + palette_index(c);
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// ESC [ n <final>, with n left out when it is 1.
std::string csi_count(int n, char final_byte) {
  std::string s = "\x1b[";
  if (n != 1) append_number(s, n);
  s.push_back(final_byte);
  return s;
}

std::string cursor_position(int x, int y) {
  std::string s = "\x1b[";
  if (x != 0 || y != 0) append_number(s, y + 1);
  if (x != 0) {
    s.push_back(';');
    append_number(s, x + 1);
  }
  s.push_back('H');
  return s;
}

}  // namespace

TerminalRenderer::TerminalRenderer(Coord size, std::optional<Coord> cursor, bool line_feed_returns,
                                   Sink sink)
    : cols_(std::max<int>(size.x, 1)),
      rows_(std::max<int>(size.y, 1)),
      terminal_cols_(cols_),
      terminal_rows_(rows_),
      line_feed_returns_(line_feed_returns),
      shadow_(static_cast<std::size_t>(cols_) * rows_),
      recheck_(static_cast<std::size_t>(rows_)),
      sink_(std::move(sink)) {
  if (cursor) {
    cursor_known_ = true;
    cursor_x_ = cursor->x;
    cursor_y_ = cursor->y;
  }
}

void TerminalRenderer::redraw_in(Coord terminal_size) {
  terminal_cols_ = std::max<int>(terminal_size.x, 1);
  terminal_rows_ = std::max<int>(terminal_size.y, 1);
  redraw_due_ = true;
}

Coord TerminalRenderer::terminal_size() const {
  return Coord{static_cast<std::int16_t>(terminal_cols_),
               static_cast<std::int16_t>(terminal_rows_)};
}

bool TerminalRenderer::shows(int x, int ty, const CharInfo& cell) {
  const ShadowCell& s = shadow(x, ty);
  return s.known && s.cell == cell;
}

void TerminalRenderer::present(ScreenBuffer& screen) {
  frame_.clear();
  const int scrolls = screen.take_pending_scrolls();
  const Coord cursor = screen.cursor();
  if (redraw_due_) {
    start_afresh(cursor.y);
  } else {
    if (modes_due_) set_modes();
    follow(scrolls, cursor.y);
  }
  // After an erase every cell is drawn: the buffer is blank, and so is the
  // terminal.
  if (erase_screen_pays(screen))
    erase_screen();
  else
    for (int ty = 0; ty < visible_rows(); ++ty) draw_row(screen, ty);
  std::fill(recheck_.begin(), recheck_.end(), false);
  screen.clear_damage();
  move_to(std::min<int>(cursor.x, visible_cols() - 1),
          std::clamp<int>(cursor.y - top_, 0, visible_rows() - 1));
  if (!frame_.empty()) sink_(frame_);
}

// The scroll region and the origin mode both send the cursor home.
void TerminalRenderer::set_modes() {
  frame_ += "\x1b[4l\x1b[?6l\x1b[r\x1b[?7h\x1b[0m";
  modes_due_ = false;
  pen_ = kDefaultAttributes;
  cursor_known_ = true;
  cursor_x_ = 0;
  cursor_y_ = 0;
}

// The terminal is erased whole: what the terminal made of the old picture
// (rows reflowed, pulled back from its scrollback or pushed into it) and what
// others wrote meanwhile is gone, and every visible cell is the buffer's.
void TerminalRenderer::start_afresh(int cursor_row) {
  redraw_due_ = false;
  set_modes();
  if (rows_ < terminal_rows_) {
    frame_ += "\x1b[1;";
    append_number(frame_, rows_);
    frame_ += 'r';
  }
  frame_ += "\x1b[2J";
  std::fill(shadow_.begin(), shadow_.end(), ShadowCell{true, CharInfo{u' ', kDefaultAttributes}});
  top_ = top_for_cursor(cursor_row);
  std::fill(recheck_.begin(), recheck_.end(), true);
}

// The window row shown at the terminal's top: 0 while the whole window fits;
// otherwise the current one, moved only as far as needed to show the cursor.
int TerminalRenderer::top_for_cursor(int cursor_row) const {
  const int shown = visible_rows();
  if (shown >= rows_) return 0;
  const int top = std::clamp(top_, cursor_row - shown + 1, cursor_row);
  return std::clamp(top, 0, rows_ - shown);
}

// Terminal row ty showed window row top_ + ty before the buffer scrolled
// `scrolls` rows up; it is to show row top + ty of the scrolled buffer, which
// is the row that terminal row ty + (top - top_ + scrolls) showed.
void TerminalRenderer::follow(int scrolls, int cursor_row) {
  const int top = top_for_cursor(cursor_row);
  const int shift = top - top_ + scrolls;
  top_ = top;
  if (shift > 0) {
    replay_scrolls(shift);
  } else if (shift < 0) {
    std::fill(recheck_.begin(), recheck_.end(), true);
  }
}

// Line feeds at the bottom row of the visible window move the terminal's rows
// as the buffer's rows moved, the top ones into the scrollback. The uncovered
// rows are blank in the colours in force, so those are the defaults first,
// and they are compared whole with the buffer: in a terminal smaller than the
// window they show rows that were below the visible part. Beyond a screenful
// the rows in between were never shown, and more line feeds would only push
// blank rows into the scrollback.
void TerminalRenderer::replay_scrolls(int count) {
  const int shown = visible_rows();
  const int n = std::min(count, shown);
  set_pen(kDefaultAttributes);
  move_to(0, shown - 1);
  frame_.append(static_cast<std::size_t>(n), '\n');
  const auto row = [this](int ty) {
    return shadow_.begin() + static_cast<std::ptrdiff_t>(ty) * cols_;
  };
  std::move(row(n), row(shown), row(0));
  std::fill(row(shown - n), row(shown), ShadowCell{true, CharInfo{u' ', kDefaultAttributes}});
  std::fill(recheck_.begin() + shown - n, recheck_.begin() + shown, true);
}

// Pays when the whole screen is to be blank (a cleared window) and more than
// a row of it still has to be blanked. Cells never stored into keep what the
// terminal showed before, so they must be known blank already.
bool TerminalRenderer::erase_screen_pays(const ScreenBuffer& screen) {
  if (screen.size().x != cols_ || screen.size().y != rows_ || !whole_window_visible()) return false;
  constexpr CharInfo kBlank{u' ', kDefaultAttributes};
  int due = 0;
  for (int y = 0; y < rows_; ++y) {
    const ScreenBuffer::DamagedSpan& span = screen.damage(y);
    const bool whole_row = recheck_[y] || (span.first <= 0 && span.last >= cols_ - 1);
    const CharInfo* cells = &screen.at(0, y);
    const ShadowCell* terminal = &shadow(0, y);
    for (int x = 0; x < cols_; ++x) {
      if (!default_blank(cells[x])) return false;
      if (terminal[x].known) {
        if (!(terminal[x].cell == kBlank)) ++due;
      } else {
        if (!whole_row && (x < span.first || x > span.last)) return false;
        ++due;
      }
    }
  }
  return due > cols_;
}

void TerminalRenderer::erase_screen() {
  set_pen(kDefaultAttributes);
  frame_ += "\x1b[2J";
  std::fill(shadow_.begin(), shadow_.end(), ShadowCell{true, CharInfo{u' ', kDefaultAttributes}});
}

void TerminalRenderer::draw_row(const ScreenBuffer& screen, int ty) {
  const int y = top_ + ty;
  const ScreenBuffer::DamagedSpan& span = screen.damage(y);
  int first = span.first;
  int last = span.last;
  if (recheck_[ty]) {
    first = 0;
    last = cols_ - 1;
  } else if (span.empty()) {
    return;
  }
  last = std::min(last, visible_cols() - 1);
  for (int x = first; x <= last; ++x) {
    const CharInfo cell = shown(screen.at(x, y));
    if (shows(x, ty, cell)) continue;
    if (default_blank(cell) && erase_rest_pays(screen, x, ty)) {
      erase_rest_of_row(x, ty);
      continue;
    }
    draw_cell(x, ty, cell);
  }
}

// The rest of the visible row from x is blank in the default colours, every
// cell of it either stored into or known to be blank already, and enough of
// it still needs blanking. (Where the terminal is wider than the window, the
// cells right of the window are blank since the terminal was erased.)
bool TerminalRenderer::erase_rest_pays(const ScreenBuffer& screen, int x, int ty) {
  if (screen.size().x != cols_) return false;
  const int y = top_ + ty;
  const ScreenBuffer::DamagedSpan& span = screen.damage(y);
  int due = 0;
  for (int k = x; k < visible_cols(); ++k) {
    const CharInfo cell = shown(screen.at(k, y));
    if (!default_blank(cell)) return false;
    const bool damaged = recheck_[ty] || (k >= span.first && k <= span.last);
    if (!damaged && !shadow(k, ty).known) return false;
    if (!shows(k, ty, cell)) ++due;
  }
  return due >= kMinErasedBlanks;
}

void TerminalRenderer::erase_rest_of_row(int x, int ty) {
  move_to(x, ty);
  set_pen(kDefaultAttributes);
  frame_ += "\x1b[K";
  for (int k = x; k < visible_cols(); ++k)
    shadow(k, ty) = ShadowCell{true, CharInfo{u' ', kDefaultAttributes}};
}

// The terminal's last column, on the bottom row of what scrolls (the terminal's
// own bottom row, or the scroll region's), is the cell whose drawing a terminal
// that wraps at once would turn into a scroll.
void TerminalRenderer::draw_cell(int x, int ty, const CharInfo& cell) {
  move_to(x, ty);
  set_pen(cell.attributes);
  const bool last_column = x == terminal_cols_ - 1;
  const bool bottom_right = last_column && ty == visible_rows() - 1;
  if (bottom_right) frame_ += "\x1b[?7l";
  append_utf8(frame_, cell_glyph(cell.character));
  if (bottom_right) frame_ += "\x1b[?7h";
  shadow(x, ty) = ShadowCell{true, cell};
  // After the last column a terminal either wraps at once or holds the wrap
  // until the next character: where its cursor stands is not known.
  if (last_column) {
    cursor_known_ = false;
  } else {
    cursor_x_ = x + 1;
    cursor_y_ = ty;
  }
}

void TerminalRenderer::move_to(int x, int y) {
  if (cursor_known_ && cursor_x_ == x && cursor_y_ == y) return;
  std::string best = cursor_position(x, y);
  if (cursor_known_) {
    std::string relative = relative_move(x, y);
    if (relative.size() < best.size()) best = std::move(relative);
  }
  frame_ += best;
  cursor_known_ = true;
  cursor_x_ = x;
  cursor_y_ = y;
}

// The shortest way from the known cursor to (x, y) without an absolute
// position. LF goes to column 1 (with a CR of ours unless the tty adds one),
// and never from the bottom row, so that it never scrolls.
std::string TerminalRenderer::relative_move(int x, int y) {
  auto horizontal = [&](int from_x) -> std::string {
    if (x == from_x) return "";
    if (x == 0) return "\r";
    if (x > from_x) return csi_count(x - from_x, 'C');
    const int back = from_x - x;
    std::string s =
        back <= 3 ? std::string(static_cast<std::size_t>(back), '\b') : csi_count(back, 'D');
    std::string from_left = "\r" + csi_count(x, 'C');
    return from_left.size() < s.size() ? from_left : s;
  };

  std::string best;
  if (y == cursor_y_) {
    best = horizontal(cursor_x_);
    // Reprinting what the terminal already shows in between.
    if (x > cursor_x_ && x - cursor_x_ <= kMaxReprint && pen_ >= 0) {
      std::string reprint;
      bool possible = true;
      for (int k = cursor_x_; k < x && possible; ++k) {
        const ShadowCell& s = shadow(k, y);
        possible = s.known && s.cell.attributes == pen_;
        if (possible) append_utf8(reprint, cell_glyph(s.cell.character));
      }
      if (possible && reprint.size() < best.size()) best = std::move(reprint);
    }
    return best;
  }
  best = csi_count(std::abs(y - cursor_y_), y > cursor_y_ ? 'B' : 'A') + horizontal(cursor_x_);
  if (y > cursor_y_) {
    std::string by_line_feeds = line_feed_returns_ ? "" : "\r";
    by_line_feeds.append(static_cast<std::size_t>(y - cursor_y_), '\n');
    by_line_feeds += horizontal(0);
    if (by_line_feeds.size() < best.size()) best = std::move(by_line_feeds);
  }
  return best;
}

void TerminalRenderer::set_pen(std::uint16_t attributes) {
  attributes &= 0xFF;
  if (pen_ == attributes) return;
  if (attributes == kDefaultAttributes) {
    frame_ += "\x1b[0m";
  } else {
    const int fg = foreground_code(attributes);
    const int bg = background_code(attributes);
    frame_ += "\x1b[";
    if (pen_ < 0) {
      // Whatever the terminal was left with (bold, underline) goes first.
      frame_ += "0;";
      append_number(frame_, fg);
      frame_ += ';';
      append_number(frame_, bg);
    } else if (pen_ == kDefaultAttributes) {
      append_number(frame_, fg);
      frame_ += ';';
      append_number(frame_, bg);
    } else {
      const auto pen = static_cast<std::uint16_t>(pen_);
      const bool fg_changes = fg != foreground_code(pen);
      const bool bg_changes = bg != background_code(pen);
      if (fg_changes) append_number(frame_, fg);
      if (fg_changes && bg_changes) frame_ += ';';
      if (bg_changes) append_number(frame_, bg);
    }
    frame_ += 'm';
  }
  pen_ = attributes;
}

}  // namespace platform
