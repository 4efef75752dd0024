// A terminal screen kept by libvterm: bytes in, rows, cursor, colours and
// scrollback out. The pseudo-terminal runner shows a program's output on one;
// renderer tests feed their frames straight into one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

// An indexed colour of a cell: 0-15, or kDefaultColour for the terminal's own.
inline constexpr int kDefaultColour = -1;
struct CellColours {
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  friend bool operator==(const CellColours&, const CellColours&) = default;
};

struct ScreenPos {
  int row = 0;  // 0-based
  int col = 0;
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int cols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Where the terminal's answers to queries go (nowhere when unset).
  void on_answer(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }
  void feed(std::string_view bytes);
  // The terminal's window changes size, as a terminal emulator's does when
  // its window is resized: libvterm moves the rows as it sees fit.
  void resize(int rows, int cols);

  int height() const { return rows_; }
  int width() const { return cols_; }
  // UTF-8 rows with trailing blanks cut.
  std::string row(int y) const;
  std::vector<std::string> rows() const;
  // Whether a row holds `text`, trailing blanks included.
  bool contains(std::string_view text) const;
  // Rows pushed off the top, oldest first.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  ScreenPos cursor() const;
  CellColours colours(int row, int col) const;
  // The text of one cell (empty for a cell never written).
  std::string cell_text(int row, int col) const;

 private:
  std::string full_row(int y) const;
  static void on_output(const char* bytes, std::size_t len, void* user);
  static int on_push_line(int cols, const void* cells, void* user);

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::vector<std::string> scrollback_;
  std::function<void(std::string_view)> answer_;
};

}  // namespace testing_support
