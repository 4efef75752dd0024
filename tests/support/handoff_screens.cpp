/*
 * Compares the files a host saved for its first screen (text, record and page) with what the
 * terminal emulator shows, cell by cell, and picks one run's lines out of the host's log.
 * expect_final_screen_of checks the known text of the worked example and then runs the terminal
 * comparison as well. Nothing here waits for the host, so its files must be complete and the
 * session at its final screen before an expect function is called.
 */
#include "tests/support/handoff_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/utf8.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/screen_page_reader.h"

namespace testing_support {
namespace {

// The host's .txt rows, each padded with blanks to the full width.
std::vector<std::string> full_rows(const std::vector<std::string>& rows, int width) {
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::string> full;
  // A row longer than the width is kept as it is, for the caller's size check to catch; without
  // the test the unsigned w - row.size() would wrap round.
  for (const std::string& row : rows)
    full.push_back(row.size() < w ? row + std::string(w - row.size(), ' ') : row);
  return full;
}

}  // namespace

// A file that cannot be opened reads as an empty string, which the callers here notice by missing
// rows or fields.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A line end closes a line and opens none: "a" with two line ends behind it gives "a" and one
// empty line. Blank rows at the foot of a saved screen therefore still count towards its height.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> record_of(const std::string& info_path) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : lines_of(read_file(info_path))) {
    const auto eq = line.find('=');
    // Cut at the first equals sign, so a value may hold more of them; a line without one is passed
    // over.
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::string hex8(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

int saved_screens(const std::string& directory) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".info") ++n;
  return n;
}

void type_worked_example(PtySession& s) {
  ASSERT_TRUE(type_matrix(s, "3", 3, worked_example_elements()));
  ASSERT_TRUE(s.wait_for_text("diagonalej  ="));
  s.send("\r");
}

std::vector<std::string> log_lines_starting(const HostProcess& host, const std::string& prefix,
                                            std::uint32_t pid) {
  // The blank behind the number keeps run 123 from matching a line with from=1234.
  const std::string from = " from=" + std::to_string(pid) + " ";
  std::vector<std::string> found;
  for (const std::string& line : host.lines())
    if (line.rfind(prefix, 0) == 0 && line.find(from) != std::string::npos) found.push_back(line);
  return found;
}

std::uint32_t first_query_sender(const HostProcess& host) {
  for (const std::string& line : host.lines()) {
    if (line.rfind("query ", 0) != 0) continue;
    const auto from = line.find(" from=");
    // Six is the length of " from="; stoul then reads digits up to the first character that is
    // none.
    if (from != std::string::npos)
      return static_cast<std::uint32_t>(std::stoul(line.substr(from + 6)));
  }
  return 0;
}

void expect_host_got_the_terminal_screen(const ScratchDirectory& out, const PtySession& s,
                                         std::uint32_t pid) {
  const int width = s.screen().width();
  const std::vector<std::string> rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(s.screen().height()));
  const std::vector<std::string> cells = full_rows(rows, width);
  for (int y = 0; y < s.screen().height(); ++y) {
    // Also keeps cells[y][x] below inside the row. The size is in bytes, so the comparison needs a
    // screen of one-byte characters.
    ASSERT_EQ(cells[y].size(), static_cast<std::size_t>(width)) << rows[y];
    for (int x = 0; x < width; ++x) {
      const std::string shown = s.screen().cell_text(y, x);
      EXPECT_EQ(std::string(1, cells[y][x]), shown.empty() ? " " : shown)
          << "row " << y << ", column " << x;
    }
  }

  // A field the record lacks comes out of operator[] as an empty string, so it shows up below as a
  // mismatch.
  auto record = record_of(out / "screen-1.info");
  EXPECT_EQ(record["pid"], std::to_string(pid));
  EXPECT_EQ(record["width"], std::to_string(width));
  EXPECT_EQ(record["height"], std::to_string(s.screen().height()));
  // Two bytes a cell: 80 by 25 makes 4000.
  EXPECT_EQ(record["length"], std::to_string(2 * width * s.screen().height()));
  EXPECT_EQ(record["attributes"], "0x0007");
  EXPECT_EQ(record["cursor_x"], std::to_string(s.cursor().col));
  EXPECT_EQ(record["cursor_y"], std::to_string(s.cursor().row));
}

void expect_page_shows_the_terminal_screen(const ScratchDirectory& out, const PtySession& s) {
  ScreenPage page;
  std::string error;
  ASSERT_TRUE(read_screen_page(read_file(out / "screen-1.html"), page, error)) << error;
  ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(s.screen().height()));
  for (int y = 0; y < s.screen().height(); ++y) {
    ASSERT_EQ(page.rows[y].size(), static_cast<std::size_t>(s.screen().width())) << "row " << y;
    for (int x = 0; x < s.screen().width(); ++x) {
      std::string glyph;
      platform::append_utf8(glyph, page.rows[y][x].glyph);
      const std::string shown = s.screen().cell_text(y, x);
      EXPECT_EQ(glyph, shown.empty() ? " " : shown) << "row " << y << ", column " << x;
      // The run draws grey on black throughout.
      EXPECT_EQ(page.rows[y][x].colours, 0x07u) << "row " << y << ", column " << x;
    }
  }
  EXPECT_EQ(page.cursor_x, s.cursor().col);
  EXPECT_EQ(page.cursor_y, s.cursor().row);
}

void expect_final_screen_of(const ScratchDirectory& out, const PtySession& s, std::uint32_t pid) {
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  const auto& top = worked_example_final_rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kExerciseRows));
  // The range is valid as long as the example has no more rows than kExerciseRows, which the
  // assertion above has matched to rows.size().
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + top.size()), top);
  for (std::size_t y = top.size(); y < rows.size(); ++y) EXPECT_EQ(rows[y], "") << y;
  expect_host_got_the_terminal_screen(out, s, pid);
  // The result line ends with a line end, and the Enter typed at the wait
  // echoes another one.
  EXPECT_EQ(s.cursor(), (ScreenPos{static_cast<int>(top.size()) + 1, 0}));
}

}  // namespace testing_support
