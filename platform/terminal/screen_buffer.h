// The console's screen buffer as a value: a grid of cells, the visible window,
// the cursor and the current attribute, with the few operations a
// character-cell console offers on them. Nothing here talks to a terminal; a
// renderer mirrors the buffer onto one (see terminal_renderer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console_types.h"

namespace platform {

class ScreenBuffer {
 public:
  // A buffer of `size` cells, all blank in `attributes`, whose window is the
  // whole buffer.
  ScreenBuffer(Coord size, std::uint16_t attributes);

  ScreenBufferInfo info() const;
  Coord size() const { return size_; }
  Coord cursor() const { return cursor_; }
  std::uint16_t attributes() const { return attributes_; }
  SmallRect window() const { return window_; }
  void set_window(SmallRect window) { window_ = window; }
  void set_attributes(std::uint16_t attributes) { attributes_ = attributes; }

  const CharInfo& at(int x, int y) const { return cells_[index(x, y)]; }
  bool contains(Coord c) const { return c.x >= 0 && c.y >= 0 && c.x < size_.x && c.y < size_.y; }

  // False when the cell lies outside the buffer.
  bool set_cursor(Coord position);

  // The fills and stores run over consecutive cells from `from`, continuing on
  // the next row at the right edge and stopping at the end of the buffer. They
  // return the number of cells changed and never move the cursor.
  std::uint32_t fill_attribute(std::uint16_t attribute, std::uint32_t count, Coord from);
  std::uint32_t fill_character(char16_t character, std::uint32_t count, Coord from);
  std::uint32_t write_characters(const char16_t* text, std::uint32_t count, Coord from);
  std::uint32_t write_cells(const CharInfo* cells, std::uint32_t count, Coord from);

  // Moves the cells of `source` so that its top-left cell lands on
  // `destination`. Only cells inside `clip` (the whole buffer when null) change:
  // the uncovered part of the source gets `fill`, the destination the moved
  // cells. False when the source lies wholly outside the buffer.
  bool scroll(SmallRect source, const SmallRect* clip, Coord destination, CharInfo fill);

  // Copies the cells of `region` (clipped to the buffer, and written back
  // clipped) into a caller's grid of `grid_size` cells at `grid_origin`.
  bool read(CharInfo* grid, Coord grid_size, Coord grid_origin, SmallRect& region) const;

  // Text at the buffer's own cursor, as a console prints it: CR to the left
  // edge, LF to the start of the next row, BS one cell left (not past the edge),
  // TAB to the next multiple of 8, BEL nothing; any other unit is stored in the
  // current attribute. The cursor wraps at the right edge and the whole buffer
  // scrolls up at the bottom.
  void write_text(const char16_t* text, std::uint32_t count);

  // Whole-buffer upward scrolls since the last call: a renderer replays them as
  // line feeds, so that the rows go where the terminal keeps scrolled rows.
  int take_pending_scrolls();
  int pending_scrolls() const { return pending_scrolls_; }

  // From now on the rows those scrolls push off the top are kept, oldest
  // first, until taken: for a renderer that writes a row out only once the
  // cursor has left it, which may be after the row has scrolled away.
  void keep_scrolled_off_rows() { keep_scrolled_off_ = true; }
  // The kept rows, size().x cells each, and forgets them.
  std::vector<CharInfo> take_scrolled_off_rows();

  // The columns of one row stored into since the last clear_damage(); empty
  // when first > last. A store counts even when it leaves a cell as it was,
  // since the device may show something else there (clearing a fresh buffer
  // changes no cell of the model but must reach the screen). Whole-buffer
  // scrolls carry the spans along with their rows, as a renderer's replayed
  // line feeds carry the device's rows.
  struct DamagedSpan {
    std::int16_t first = 0;
    std::int16_t last = -1;
    bool empty() const { return first > last; }
  };
  const DamagedSpan& damage(int y) const { return damage_[static_cast<std::size_t>(y)]; }
  void clear_damage();

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * size_.x + x; }
  std::uint32_t cells_from(Coord from, std::uint32_t count) const;
  // Stores into at most `count` cells from `from` on, row after row, calling
  // `store(cell, k)` for the k-th, and marks them damaged. Returns how many.
  template <typename Store>
  std::uint32_t store_run(Coord from, std::uint32_t count, Store store);
  void scroll_whole_buffer_up();
  void keep_top_rows(int rows);
  void mark_damaged(int x, int y, int count);
  void mark_damaged(std::size_t first, std::uint32_t count);
  void shift_damage_up(int rows);

  Coord size_;
  std::vector<CharInfo> cells_;
  Coord cursor_;
  std::uint16_t attributes_;
  SmallRect window_;
  int pending_scrolls_ = 0;
  bool keep_scrolled_off_ = false;
  std::vector<CharInfo> scrolled_off_;
  std::vector<DamagedSpan> damage_;
};

}  // namespace platform
