// Mirrors a screen buffer onto a terminal that shows the buffer's rows on its
// main screen, cell for cell. The renderer keeps a shadow of what the terminal
// shows (unknown at first: the terminal holds whatever was there before the
// program), draws only the cells stored into since the last present that the
// terminal does not already show, and hands each present's bytes to its sink
// at once, so that one flush of the console is one write to the tty.
//
// What it sends, and nothing else (every cell's text goes through
// cell_glyph(), so no byte of the program's text can act as a control):
//   CR, LF, BS            column 1; one row down, also to column 1 when the
//                         tty adds the CR (replayed scrolls: at the bottom
//                         row, so the top row goes to the scrollback); one
//                         column left
//   ESC [ r ; c H         cursor to row r, column c (ESC [ r H for column 1)
//   ESC [ n A|B|C|D       cursor up, down, forward, back n (n left out for 1)
//   ESC [ K               erase to the end of the row, in the default colours
//   ESC [ 2 J             erase the screen, in the default colours
//   ESC [ ... m           colours: 0 the terminal's defaults (attribute 0x07);
//                         30-37 / 90-97 foreground, 40-47 / 100-107 background
//   ESC [ ? 7 l, ESC [ ? 7 h
//                         auto-wrap off and on again around the bottom-right
//                         cell, so that drawing it can never scroll
//   ESC [ 4 l, ESC [ ? 6 l, ESC [ r, ESC [ ? 7 h, ESC [ 0 m
//                         first in the first frame, and again after a redraw
//                         is asked for: the modes everything above relies on
//                         (replace, not insert; no origin mode; no scroll
//                         region; auto-wrap; the default colours), whatever
//                         an earlier program left on
//   ESC [ 1 ; n r         a scroll region of the window's n rows, in a
//                         terminal that has grown taller than the window
//
// The window keeps the size it had at start-up; the terminal may not. Told of
// a new terminal size (redraw_in), the renderer erases the terminal and draws
// the window afresh at its top-left: in a taller terminal the window's scrolls
// stay within its rows (the scroll region); in a smaller one it shows the part
// of the window that holds the cursor, and moves that part along as the cursor
// leaves it, the rows above going the way of scrolled rows.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_types.h"
#include "platform/terminal/console_model.h"

namespace platform {

class TerminalRenderer : public ScreenRenderer {
 public:
  using Sink = std::function<void(std::string_view)>;

  // A terminal of `size` cells (the buffer's size), its cursor at `cursor`
  // when that is known. `line_feed_returns`: the tty turns LF into CR LF on
  // output (ONLCR), so a CR before LF would only be sent twice.
  TerminalRenderer(Coord size, std::optional<Coord> cursor, bool line_feed_returns, Sink sink);

  void present(ScreenBuffer& screen) override;

  // The terminal now has `terminal_size` cells and shows what the renderer
  // cannot know (a resize, or another program had it meanwhile): the next
  // present sets the modes again and draws the window afresh.
  void redraw_in(Coord terminal_size);
  Coord terminal_size() const;

 private:
  struct ShadowCell {
    bool known = false;
    CharInfo cell;
  };

  // The shadow and the moves are in the terminal's cells: terminal row ty
  // shows window row top_ + ty.
  ShadowCell& shadow(int x, int ty) { return shadow_[static_cast<std::size_t>(ty) * cols_ + x]; }
  bool shows(int x, int ty, const CharInfo& cell);
  int visible_cols() const { return std::min(cols_, terminal_cols_); }
  int visible_rows() const { return std::min(rows_, terminal_rows_); }
  bool whole_window_visible() const { return cols_ <= terminal_cols_ && rows_ <= terminal_rows_; }

  void set_modes();
  void start_afresh(int cursor_row);
  int top_for_cursor(int cursor_row) const;
  void follow(int scrolls, int cursor_row);
  void replay_scrolls(int count);
  bool erase_screen_pays(const ScreenBuffer& screen);
  void erase_screen();
  void draw_row(const ScreenBuffer& screen, int ty);
  bool erase_rest_pays(const ScreenBuffer& screen, int x, int ty);
  void erase_rest_of_row(int x, int ty);
  void draw_cell(int x, int ty, const CharInfo& cell);

  void move_to(int x, int ty);
  std::string relative_move(int x, int ty);
  void set_pen(std::uint16_t attributes);

  int cols_;
  int rows_;
  int terminal_cols_;
  int terminal_rows_;
  int top_ = 0;
  bool line_feed_returns_;
  std::vector<ShadowCell> shadow_;
  // Terminal rows to compare whole with the buffer at this present, not only
  // where the buffer was stored into: rows the terminal shows afresh.
  std::vector<bool> recheck_;
  bool modes_due_ = true;
  bool redraw_due_ = false;
  bool cursor_known_ = false;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  int pen_ = -1;  // the attribute the terminal draws in; -1 while unknown
  std::string frame_;
  Sink sink_;
};

}  // namespace platform
