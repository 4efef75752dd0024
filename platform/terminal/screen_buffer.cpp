/*
 * Holds the console's cells row by row in one vector, with a cursor and the attributes that new
 * text takes. Cell writes, fills and partial scrolls record one span of changed columns per row,
 * while a blank-filled scroll of the whole buffer is counted in pending_scrolls_ and shifts the
 * recorded spans along with their rows. The damage is therefore in coordinates after the scrolls,
 * so a renderer has to replay the pending scrolls before it redraws the damaged cells. Rows pushed
 * off the top can be kept until they are taken.
 */
#include "platform/terminal/screen_buffer.h"

#include <algorithm>
#include <utility>

namespace platform {

// A size below 1 becomes 1, so there is always a cell for the cursor to stand on. The cells,
// window and damage are built from size_, which must therefore be declared before them in the
// class.
ScreenBuffer::ScreenBuffer(Coord size, std::uint16_t attributes)
    : size_{std::max<std::int16_t>(size.x, 1), std::max<std::int16_t>(size.y, 1)},
      cells_(static_cast<std::size_t>(size_.x) * size_.y, CharInfo{u' ', attributes}),
      attributes_(attributes),
      window_{0, 0, static_cast<std::int16_t>(size_.x - 1), static_cast<std::int16_t>(size_.y - 1)},
      damage_(static_cast<std::size_t>(size_.y)) {}

ScreenBufferInfo ScreenBuffer::info() const {
  ScreenBufferInfo result;
  result.size = size_;
  result.cursor_position = cursor_;
  result.attributes = attributes_;
  result.window = window_;
  result.maximum_window_size = size_;
  return result;
}

bool ScreenBuffer::set_cursor(Coord position) {
  if (!contains(position)) return false;
  cursor_ = position;
  return true;
}

// Clips a run to the end of the buffer, not of the row: at 80x25, 20 cells from (70, 24) start at
// index 1990 of 2000 and become 10. A start outside gives 0.
std::uint32_t ScreenBuffer::cells_from(Coord from, std::uint32_t count) const {
  if (!contains(from)) return 0;
  const std::size_t first = index(from.x, from.y);
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, cells_.size() - first));
}

// Every linear write goes through here, so the clipping and the damage marks always agree. `store`
// gets each cell and its offset in the run; with n at 0 it is not called and nothing is marked.
template <typename Store>
std::uint32_t ScreenBuffer::store_run(Coord from, std::uint32_t count, Store store) {
  const std::uint32_t n = cells_from(from, count);
  const std::size_t first = n ? index(from.x, from.y) : 0;
  for (std::uint32_t k = 0; k < n; ++k) store(cells_[first + k], k);
  mark_damaged(first, n);
  return n;
}

std::uint32_t ScreenBuffer::fill_attribute(std::uint16_t attribute, std::uint32_t count,
                                           Coord from) {
  return store_run(from, count,
                   [&](CharInfo& cell, std::uint32_t) { cell.attributes = attribute; });
}

std::uint32_t ScreenBuffer::fill_character(char16_t character, std::uint32_t count, Coord from) {
  return store_run(from, count, [&](CharInfo& cell, std::uint32_t) { cell.character = character; });
}

// Stores the units as they are: unlike write_text, control codes are not acted on and the cursor
// stays put.
std::uint32_t ScreenBuffer::write_characters(const char16_t* text, std::uint32_t count,
                                             Coord from) {
  return store_run(from, count, [&](CharInfo& cell, std::uint32_t k) { cell.character = text[k]; });
}

std::uint32_t ScreenBuffer::write_cells(const CharInfo* cells, std::uint32_t count, Coord from) {
  return store_run(from, count, [&](CharInfo& cell, std::uint32_t k) { cell = cells[k]; });
}

namespace {

// Rectangles include their right and bottom edges. Without an overlap the result has left > right
// or top > bottom, and inside() is then false for every cell.
SmallRect intersect(SmallRect a, SmallRect b) {
  return SmallRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

bool inside(SmallRect r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

bool ScreenBuffer::scroll(SmallRect source, const SmallRect* clip, Coord destination,
                          CharInfo fill) {
  const SmallRect whole{0, 0, static_cast<std::int16_t>(size_.x - 1),
                        static_cast<std::int16_t>(size_.y - 1)};
  const SmallRect src = intersect(source, whole);
  if (src.left > src.right || src.top > src.bottom) return false;
  const SmallRect limit = clip ? intersect(*clip, whole) : whole;

  // The destination keeps the offset of the clipped source within the source.
  const int dx = destination.x + (src.left - source.left) - src.left;
  // This comes to destination minus the unclipped source corner: with source.top -2 and
  // destination.y 5, row 0 moves by 5 + 2 - 0 = 7 rows, just as row -2 would land on 5.
  const int dy = destination.y + (src.top - source.top) - src.top;

  // True when everything from row n down moves to row 0 across the full width with no narrowing
  // clip, such as rows 1 to 24 of 25 moving up by 1.
  const bool whole_buffer_up = src.left == 0 && src.right == whole.right &&
                               src.bottom == whole.bottom && dx == 0 && dy < 0 && src.top == -dy &&
                               limit == whole;

  // Has to come before the cells change, since the top rows are overwritten below.
  if (whole_buffer_up && fill.character == u' ') keep_top_rows(-dy);

  // Source and destination may overlap, so the source is copied out before the fill touches it.
  std::vector<CharInfo> moved;
  moved.reserve(static_cast<std::size_t>(src.right - src.left + 1) * (src.bottom - src.top + 1));
  for (int y = src.top; y <= src.bottom; ++y)
    for (int x = src.left; x <= src.right; ++x) moved.push_back(at(x, y));

  // The whole source is filled first and the move then writes over the overlap, which leaves the
  // fill just in the vacated cells. Cells outside the clip keep their contents.
  for (int y = src.top; y <= src.bottom; ++y)
    for (int x = src.left; x <= src.right; ++x)
      if (inside(limit, x, y)) cells_[index(x, y)] = fill;

  const int width = src.right - src.left + 1;
  for (int y = src.top; y <= src.bottom; ++y)
    for (int x = src.left; x <= src.right; ++x) {
      const int tx = x + dx;
      const int ty = y + dy;
      if (inside(limit, tx, ty))
        cells_[index(tx, ty)] =
            moved[static_cast<std::size_t>(y - src.top) * width + (x - src.left)];
    }

  if (whole_buffer_up && fill.character == u' ') {
    // A renderer replays this as line feeds: the rows keep their damage.
    pending_scrolls_ += -dy;
    shift_damage_up(-dy);
  } else {
    // Marks the box around source and destination, cut to the clip: columns 10 to 19 moved right
    // by 5 mark 10 to 24. A clip that misses the buffer gives an empty range and marks nothing.
    const int left = std::max<int>(std::min<int>(src.left, src.left + dx), limit.left);
    const int right = std::min<int>(std::max<int>(src.right, src.right + dx), limit.right);
    const int top = std::max<int>(std::min<int>(src.top, src.top + dy), limit.top);
    const int bottom = std::min<int>(std::max<int>(src.bottom, src.bottom + dy), limit.bottom);
    for (int y = top; y <= bottom; ++y) mark_damaged(left, y, right - left + 1);
  }
  return true;
}

bool ScreenBuffer::read(CharInfo* grid, Coord grid_size, Coord grid_origin,
                        SmallRect& region) const {
  const SmallRect whole{0, 0, static_cast<std::int16_t>(size_.x - 1),
                        static_cast<std::int16_t>(size_.y - 1)};
  SmallRect r = intersect(region, whole);
  // Keep the part that fits in the caller's grid.
  r.right = std::min<std::int16_t>(r.right, region.left + grid_size.x - grid_origin.x - 1);
  // With region.top 10, a grid of 20 rows and an origin at row 5, 15 rows fit and the last one
  // read is 24.
  r.bottom = std::min<std::int16_t>(r.bottom, region.top + grid_size.y - grid_origin.y - 1);
  if (r.left > r.right || r.top > r.bottom) {
    region = r;
    return false;
  }
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      // Offsets count from the region as asked for, not as clipped, so cells left of or above the
      // buffer leave their grid places untouched. That is why region is updated after the loop.
      const int gx = grid_origin.x + (x - region.left);
      const int gy = grid_origin.y + (y - region.top);
      grid[static_cast<std::size_t>(gy) * grid_size.x + gx] = at(x, y);
    }
  region = r;
  return true;
}

// Appends, so the rows of several scrolls stand oldest first until they are taken.
void ScreenBuffer::keep_top_rows(int rows) {
  if (!keep_scrolled_off_) return;
  const auto cells = static_cast<std::size_t>(std::min<int>(rows, size_.y)) * size_.x;
  scrolled_off_.insert(scrolled_off_.end(), cells_.begin(), cells_.begin() + cells);
}

// Take these together with take_pending_scrolls(), as the plain text renderer does, so that the
// rows match the count.
std::vector<CharInfo> ScreenBuffer::take_scrolled_off_rows() {
  return std::exchange(scrolled_off_, {});
}

// The top row is kept before the copy overwrites it. The new bottom row takes the current
// attributes.
void ScreenBuffer::scroll_whole_buffer_up() {
  keep_top_rows(1);
  std::copy(cells_.begin() + size_.x, cells_.end(), cells_.begin());
  std::fill(cells_.end() - size_.x, cells_.end(), CharInfo{u' ', attributes_});
  ++pending_scrolls_;
  shift_damage_up(1);
}

// A row has a single span, so marks at columns 2 and 70 join into 2 to 70, with the unchanged
// cells between them included.
void ScreenBuffer::mark_damaged(int x, int y, int count) {
  if (count <= 0) return;
  DamagedSpan& span = damage_[static_cast<std::size_t>(y)];
  const auto last = static_cast<std::int16_t>(x + count - 1);
  if (span.empty()) {
    span = DamagedSpan{static_cast<std::int16_t>(x), last};
  } else {
    span.first = std::min<std::int16_t>(span.first, static_cast<std::int16_t>(x));
    span.last = std::max(span.last, last);
  }
}

// Splits a linear run at the row ends: at width 80, 10 cells from index 75 mark columns 75 to 79
// of row 0 and 0 to 4 of row 1.
void ScreenBuffer::mark_damaged(std::size_t first, std::uint32_t count) {
  while (count > 0) {
    const int y = static_cast<int>(first / size_.x);
    const int x = static_cast<int>(first % size_.x);
    const std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(size_.x - x));
    mark_damaged(x, y, static_cast<int>(n));
    first += n;
    count -= n;
  }
}

// The rows uncovered at the bottom hold the fill, which the device's line
// feeds may not have given them.
void ScreenBuffer::shift_damage_up(int rows) {
  const int n = std::min<int>(rows, size_.y);
  std::move(damage_.begin() + n, damage_.end(), damage_.begin());
  for (int y = size_.y - n; y < size_.y; ++y)
    damage_[static_cast<std::size_t>(y)] = DamagedSpan{0, static_cast<std::int16_t>(size_.x - 1)};
}

void ScreenBuffer::clear_damage() {
  std::fill(damage_.begin(), damage_.end(), DamagedSpan{});
}

// The cursor is inside the buffer at the start of each step, which the cell store relies on. Cases
// that cannot push it out use `continue`; the others fall to the wrap and scroll checks below.
void ScreenBuffer::write_text(const char16_t* text, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    const char16_t c = text[k];
    switch (c) {
      case u'\a':
        continue;
      case u'\b':
        // Stops at column 0 and erases nothing.
        if (cursor_.x > 0) --cursor_.x;
        continue;
      case u'\r':
        cursor_.x = 0;
        continue;
      case u'\n':
        cursor_.x = 0;
        ++cursor_.y;
        break;
      case u'\t':
        // Moves to the next multiple of 8 without writing cells: 3 goes to 8, and 75 of 80 goes to
        // 80, which wraps.
        cursor_.x = static_cast<std::int16_t>(std::min<int>((cursor_.x / 8 + 1) * 8, size_.x));
        break;
      default:
        cells_[index(cursor_.x, cursor_.y)] = CharInfo{c, attributes_};
        mark_damaged(cursor_.x, cursor_.y, 1);
        ++cursor_.x;
        break;
    }
    // The wrap happens as soon as the last column is filled, so a line feed after a full row
    // leaves an empty row.
    if (cursor_.x >= size_.x) {
      cursor_.x = 0;
      ++cursor_.y;
    }
    // One step moves down at most one row, so a single scroll is enough.
    if (cursor_.y >= size_.y) {
      scroll_whole_buffer_up();
      cursor_.y = static_cast<std::int16_t>(size_.y - 1);
    }
  }
}

int ScreenBuffer::take_pending_scrolls() {
  const int n = pending_scrolls_;
  pending_scrolls_ = 0;
  return n;
}

}  // namespace platform
