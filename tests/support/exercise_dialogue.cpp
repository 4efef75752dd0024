/*
 * Types a matrix into the exercise program prompt by prompt, and checks how a run that stopped
 * with a run-time error left the terminal. Typing goes through one function that waits for a
 * prompt before it sends a line, and a failure is handed up with the screen's text. For the check,
 * the screen's rows are first joined into the lines the program wrote, then the report is picked
 * out of them, and its parts are compared one after another. The first mismatch decides the
 * message.
 */
#include "tests/support/exercise_dialogue.h"

#include <algorithm>
#include <regex>
#include <utility>

namespace testing_support {

std::string element_prompt(int row, int column) {
  return "A[" + std::to_string(row) + ", " + std::to_string(column) + "] = ? ";
}

std::string screen_text(const PtySession& s) {
  std::string text = "screen:\n";
  for (const std::string& row : s.rows()) text += "|" + row + "\n";
  return text;
}

::testing::AssertionResult answer(PtySession& s, std::string_view prompt, std::string_view line) {
  // Nothing is sent unless the prompt stands waiting, so an answer cannot land in another field.
  if (!s.wait_for_prompt(prompt))
    return ::testing::AssertionFailure() << "no prompt \"" << prompt << "\" waiting at the cursor\n"
                                         << screen_text(s);
  s.send(std::string(line) + "\r");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult type_matrix(PtySession& s, std::string_view order, int columns,
                                       const std::vector<std::string>& elements) {
  if (auto typed = answer(s, kOrderPrompt, order); !typed) return typed;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    // The elements go row by row, counted from 1: with 3 columns, k = 5 is row 2, column 3.
    const int row = static_cast<int>(k) / columns + 1;
    const int column = static_cast<int>(k) % columns + 1;
    if (auto typed = answer(s, element_prompt(row, column), elements[k]); !typed) return typed;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> typed_matrix(int order, const std::vector<Element>& elements) {
  // Elements not listed are typed as "0". Rows and columns count from 1 and must lie within the
  // order: in order 3, row 2, column 3 goes to index 1 * 3 + 2 = 5. Of two entries for one place
  // the later wins.
  std::vector<std::string> typed(static_cast<std::size_t>(order * order), "0");
  for (const Element& e : elements)
    typed[static_cast<std::size_t>((e.row - 1) * order + (e.column - 1))] = e.text;
  return typed;
}

const std::vector<std::string>& worked_example_elements() {
  static const std::vector<std::string> elements = {"1", "2.4", "3",   "4", "5",
                                                    "6", "7",   "8.4", "9"};
  return elements;
}

const std::vector<std::string>& worked_example_final_rows() {
  // 2.4 and 8.4 show as 2 and 8, and are summed as they were typed: 10.8.
  static const std::vector<std::string> rows = {
      "",
      "",
      "      MATRICA",
      "",
      "    1    2    3",
      "    4    5    6",
      "    7    8    9",
      "",
      "Summa elementov lezhashih vyshe i nizhe perese4enija",
      "glavnoj i pobo4noj diagonalej  =   11",
  };
  return rows;
}

std::vector<std::string> screen_of(std::vector<std::string> top_rows) {
  // Fills up with empty rows to the full screen height, and would cut a longer list to it.
  top_rows.resize(kExerciseRows);
  return top_rows;
}

namespace {

// A back-trace line's start: "  $" and the address. A line exactly as wide
// as the window (a source path of the right length) looks wrapped, but the
// next back-trace line always starts a line of its own.
bool starts_trace_line(const std::string& row) {
  static const std::regex start("^  \\$[0-9A-F]{8}( .*)?$");
  return std::regex_match(row, start);
}

}  // namespace

// Undoes the terminal's wrapping: a row that fills the whole width is taken to go on in the next
// one. At 80 columns, a row of 80 characters and one of 12 become one line of 92. The first row
// always starts a line, so there is one to append to.
std::vector<std::string> screen_lines(const PtySession& s) {
  const int width = s.screen().width();
  std::vector<std::string> lines;
  bool continues = false;
  for (const std::string& row : s.rows()) {
    if (continues && !starts_trace_line(row))
      lines.back() += row;
    else
      lines.push_back(row);
    continues = static_cast<int>(row.size()) == width;
  }
  return lines;
}

std::optional<RunTimeReport> find_report(const std::vector<std::string>& lines) {
  // Text already standing on the row is accepted before the header: "abcRuntime error 202 at $"
  // and eight digits gives "abc" and 202.
  static const std::regex header("^(.*)Runtime error ([0-9]+) at \\$([0-9A-F]{8})$");
  // "  $XXXXXXXX", then, when the tables know the address, two blanks, the
  // routine, and the line and source after a comma.
  static const std::regex trace("^  \\$([0-9A-F]{8})(  ([^,]*))?(,.*)?$");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::smatch m;
    if (!std::regex_match(lines[k], m, header)) continue;
    RunTimeReport report;
    report.header_line = k;
    report.before = m[1];
    report.number = std::stoi(m[2]);
    report.address = m[3];
    std::size_t next = k + 1;
    // The match reuses `m`, so the header's parts had to be copied out before. A line without a
    // routine adds an empty name, which keeps names and addresses in step.
    for (; next < lines.size() && std::regex_match(lines[next], m, trace); ++next) {
      report.trace_addresses.push_back(m[1]);
      report.routines.push_back(m[3]);
    }
    report.ends_with_empty_line = next < lines.size() && lines[next].empty();
    // This lies one past the size when the lines end within the report, so it has to be bounded
    // before use.
    report.next_line = next + 1;
    return report;
  }
  return std::nullopt;
}

namespace {

// A leading "..." lets any callees come first: {"...", "a", "b"} accepts {"x", "a", "b"} and {"a",
// "b"}, but not {"a", "b", "x"}. The size is checked first, so that stepping back from the end
// stays inside `named`.
bool routines_match(const std::vector<std::string>& expected,
                    const std::vector<std::string>& named) {
  if (expected.empty() || expected.front() != "...") return named == expected;
  const std::size_t tail = expected.size() - 1;
  return named.size() >= tail &&
         std::equal(expected.begin() + 1, expected.end(), named.end() - tail);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return "{" + text + "}";
}

}  // namespace

::testing::AssertionResult stopped_with(PtySession& s, int number, std::size_t line,
                                        std::string_view before,
                                        const std::vector<std::string>& routines,
                                        const std::vector<std::string>& after) {
  // The screen is read after the exit, when the report has been written.
  if (!s.wait_exit()) return ::testing::AssertionFailure() << "still running\n" << screen_text(s);
  const std::vector<std::string> lines = screen_lines(s);
  const std::optional<RunTimeReport> report = find_report(lines);
  auto failure = [&] { return ::testing::AssertionFailure() << screen_text(s); };
  if (!report) return failure() << "no report";
  if (report->number != number) return failure() << "reported " << report->number;
  if (report->header_line != line) return failure() << "header on line " << report->header_line;
  if (report->before != before)
    return failure() << "before the header: \"" << report->before << "\"";
  if (report->trace_addresses.empty() || report->trace_addresses.front() != report->address)
    return failure() << "the first back-trace line is not at the header's address";
  if (!routines_match(routines, report->routines))
    return failure() << "back-trace names " << joined(report->routines);
  if (!report->ends_with_empty_line) return failure() << "no empty line ends the report";
  std::vector<std::string> rest(
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(report->next_line, lines.size())),
      lines.end());
  std::vector<std::string> expected_rest = after;
  // Rows below the expected ones must be empty: with one expected line and 15 left, the other 14
  // are compared with "". If fewer are left than expected, the sizes differ and the comparison
  // fails.
  expected_rest.resize(std::max(rest.size(), after.size()));
  if (rest != expected_rest) return failure() << "unexpected lines after the report";
  // An exit status keeps the low eight bits: 202 stays 202, while 258 would come back as 2.
  if (s.exit_code() != (number & 0xFF)) return failure() << "exit code " << s.exit_code();
  if (!s.wait_for_tty_mode_back()) return failure() << "the tty mode is not back";
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
