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
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_types.h"
#include "platform/linux/console/console.h"

namespace platform {

class TerminalRenderer : public ScreenRenderer {
 public:
  using Sink = std::function<void(std::string_view)>;

  // A terminal of `size` cells (the buffer's size), its cursor at `cursor`
  // when that is known. `line_feed_returns`: the tty turns LF into CR LF on
  // output (ONLCR), so a CR before LF would only be sent twice.
  TerminalRenderer(Coord size, std::optional<Coord> cursor, bool line_feed_returns, Sink sink);

  void present(ScreenBuffer& screen) override;

 private:
  struct ShadowCell {
    bool known = false;
    CharInfo cell;
  };

  ShadowCell& shadow(int x, int y) { return shadow_[static_cast<std::size_t>(y) * cols_ + x]; }
  bool shows(int x, int y, const CharInfo& cell);

  void replay_scrolls(int count);
  bool erase_screen_pays(const ScreenBuffer& screen);
  void erase_screen();
  void draw_row(const ScreenBuffer& screen, int y);
  bool erase_rest_pays(const ScreenBuffer& screen, int x, int y);
  void erase_rest_of_row(int x, int y);
  void draw_cell(int x, int y, const CharInfo& cell);

  void move_to(int x, int y);
  std::string relative_move(int x, int y);
  void set_pen(std::uint16_t attributes);

  int cols_;
  int rows_;
  bool line_feed_returns_;
  std::vector<ShadowCell> shadow_;
  bool cursor_known_ = false;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  int pen_ = -1;  // the attribute the terminal draws in; -1 while unknown
  std::string frame_;
  Sink sink_;
};

}  // namespace platform
