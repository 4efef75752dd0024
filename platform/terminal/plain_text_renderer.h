// The window as plain text, for output that cannot be drawn on: a file, a
// pipe, or a terminal that takes no escape sequences (TERM=dumb). What the
// window shows is written out line by line, in the order it appears, with no
// escape sequence and no control code: the output reads as the dialogue did.
//
// - A row is written once the cursor has left it downwards (a line end, a
//   wrap, a scroll), as the row then stands, without its trailing blanks; a
//   row that scrolled off the top is written as it was when it left.
// - The row the cursor stands on is written up to the cursor when the
//   program waits for a key, so that a prompt stands before its answer is
//   read. What has been written stays: later changes to it (a Backspace over
//   it) are not written again.
// - A row whose last cell holds a character ran on into the next row (a
//   long line wrapped at the window's edge): no line break between the two.
// - A cursor moved up (a cleared window) ends the line written so far, if it
//   holds anything, and the rows from the cursor on are written afresh as the
//   cursor passes them. The cleared window itself gives nothing.
// - On the way out the line being written is ended (finish()).
// - Where the device shows typed lines itself (a terminal's own line
//   editing), the program's echo of a typed line and its line end are not
//   written again.
//
// Each cell goes through cell_glyph() as on a terminal, so no byte of the
// program's text or of typed input is a control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console_model.h"

namespace platform {

class PlainTextRenderer : public ScreenRenderer {
 public:
  using Sink = std::function<void(std::string_view)>;

  // `line_end`: what ends a line of the text ("\n", or "\r\n" where text
  // files end their lines so).
  explicit PlainTextRenderer(Sink sink, std::string_view line_end = "\n")
      : line_end_(line_end), sink_(std::move(sink)) {}

  void present(ScreenBuffer& screen) override;
  void present_before_input(ScreenBuffer& screen) override;
  void typed_line_taken() override;
  void typed_line_ended(ScreenBuffer& screen) override;

  // Ends the line being written, for the way out: the rest of its row (at
  // least up to the cursor), and a line break where the line holds anything,
  // so that whatever follows starts on a line of its own. Allocates nothing:
  // the way out may be a signal's.
  void finish(const ScreenBuffer& screen);

 private:
  // Brings the output up to the cursor's row; with `up_to_cursor`, also the
  // cursor's row up to the cursor.
  void advance(ScreenBuffer& screen, bool up_to_cursor);
  // Takes the scrolls since the last call; the cursor's row as a line number.
  std::int64_t follow_scrolls(ScreenBuffer& screen);
  const CharInfo* row_cells(const ScreenBuffer& screen, std::int64_t line) const;
  void write_cells(const CharInfo* cells, int from, int to);
  void end_line(const CharInfo* cells, int width);

  // Lines are numbered from the window's first top row on: window row y is
  // line scrolled_ + y.
  std::int64_t scrolled_ = 0;
  // The rows scrolled off since the last present, oldest first, and the line
  // of the first of them.
  std::vector<CharInfo> gone_;
  std::int64_t first_gone_ = 0;
  // The line being written and how many of its cells are out.
  std::int64_t line_ = 0;
  int column_ = 0;
  // The device has shown the line end that comes next already.
  bool line_end_shown_ = false;
  // A typed line is being echoed that the device has shown itself.
  bool echo_shown_ = false;
  std::string line_end_;
  std::string text_;
  // Set while a present writes: a way out that cuts into it leaves the line.
  bool writing_ = false;
  Sink sink_;
};

}  // namespace platform
