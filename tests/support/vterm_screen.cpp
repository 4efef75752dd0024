/*
 * Runs bytes through a libvterm terminal and reads the resulting screen back as UTF-8 text, cursor
 * position and colour indexes. While feed has the bytes parsed, libvterm calls on_output with its
 * replies and on_push_line with rows that leave the top; the reading methods fetch cells afresh at
 * each call. Both callbacks find the object through the user pointer given in the constructor, so
 * it has to stay at one address while the terminal lives.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "platform/utf8.h"

namespace testing_support {
namespace {

std::string text_of(const VTermScreenCell& c) {
  std::string out;
  // A zero ends the characters of a cell, unless combining marks fill all its places; then only
  // the count stops the loop.
  for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
    platform::append_utf8(out, c.chars[k]);
  return out;
}

// A blank for an empty cell.
std::string cells_text(const VTermScreenCell* cells, int count) {
  std::string out;
  for (int x = 0; x < count; ++x) {
    const std::string t = text_of(cells[x]);
    out += t.empty() ? " " : t;
    // A double-width character owns the next cell too, so that one is skipped. Behind such a
    // character, offsets in the text no longer equal columns.
    if (cells[x].width == 2) ++x;
  }
  return out;
}

std::string trimmed(std::string text) {
  // For "ab  " the last non-blank is at 1, so the cut starts at 2. For blanks alone npos + 1 wraps
  // to 0 and the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int colour_index(const VTermColor& c, bool foreground) {
  // Default is a flag beside the indexed or RGB kind, so it is tested first; otherwise a default
  // colour would come out as an index or -2.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // an RGB colour; nothing here sends one
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols)
    : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)), screen_(nullptr) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table must be static. The entries follow the
  // field order of VTermScreenCallbacks; the one set is sb_pushline.
  static const VTermScreenCallbacks callbacks = {
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      [](int n, const VTermScreenCell* cells, void* user) { return on_push_line(n, cells, user); },
      nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, on_output, this);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::on_output(const char* bytes, std::size_t len, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  if (self->answer_) self->answer_(std::string_view(bytes, len));
}

int VtermScreen::on_push_line(int cols, const void* cells, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  // The cells are libvterm's own, so the row is turned into text before returning.
  self->scrollback_.push_back(
      trimmed(cells_text(static_cast<const VTermScreenCell*>(cells), cols)));
  return 1;
}

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

std::string VtermScreen::full_row(int y) const {
  std::vector<VTermScreenCell> cells(static_cast<std::size_t>(cols_));
  for (int x = 0; x < cols_; ++x)
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &cells[static_cast<std::size_t>(x)]);
  return cells_text(cells.data(), cols_);
}

std::string VtermScreen::row(int y) const {
  return trimmed(full_row(y));
}

std::vector<std::string> VtermScreen::rows() const {
  std::vector<std::string> out;
  for (int y = 0; y < rows_; ++y) out.push_back(row(y));
  return out;
}

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool VtermScreen::contains(std::string_view text) const {
  for (int y = 0; y < rows_; ++y)
    if (full_row(y).find(text) != std::string::npos) return true;
  return false;
}

ScreenPos VtermScreen::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return ScreenPos{pos.row, pos.col};
}

CellColours VtermScreen::colours(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return CellColours{colour_index(cell.fg, true), colour_index(cell.bg, false)};
}

std::string VtermScreen::cell_text(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return text_of(cell);
}

}  // namespace testing_support
