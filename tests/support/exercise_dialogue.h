// The matrix exercise as a person meets it at a terminal: its prompts, typing
// an answer when its prompt stands waiting, and the run-time error report read
// back from the screen.
//
//   auto s = start_exercise();
//   ASSERT_TRUE(type_matrix(*s, "2", 2, {"1", "2", "3", "4"}));
//   const auto report = find_report(screen_lines(*s));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"

namespace testing_support {

inline constexpr int kExerciseRows = 25;
inline constexpr int kExerciseCols = 80;
inline constexpr std::string_view kOrderPrompt = "Vvedite koli4estvo strok i stolbcov - ";

// "A[2, 10] = ? ", the blank after the question mark included.
std::string element_prompt(int row, int column);

// The program the exercise tests run: the Linux program itself, or the
// Windows program under Wine (SECTORSUM_WINE_EXE) in the tests' own Wine
// prefix. Only the end-to-end tests know the path.
struct ExerciseProgram {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Where Wine's console differs from the Windows console, a case that
  // cannot pass under Wine is skipped there (docs/windows.md says why).
  bool under_wine;
  // How long a wait for the program waits when it names no time: a run
  // under Wine takes seconds for a step when the machine is busy with other
  // tests, a native one hardly ever.
  std::chrono::milliseconds patience;
};

#if defined(SECTORSUM_WINE_EXE)
inline ExerciseProgram exercise_program() {
  return {SECTORSUM_WINE,
          {SECTORSUM_WINE_EXE},
          {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all"},
          true,
          std::chrono::seconds(40)};
}
#elif defined(SECTORSUM_EXE)
inline ExerciseProgram exercise_program() {
  return {SECTORSUM_EXE, {}, {}, false, std::chrono::seconds(10)};
}
#endif

#if defined(SECTORSUM_WINE_EXE) || defined(SECTORSUM_EXE)
// Whether the terminal gets each write of the program as it is made, so that
// what went through it can be counted, and the window scrolls by scrolling
// the terminal, into its scrollback. Wine's console repaints what changed
// instead, and repaints the whole window when it scrolls (docs/windows.md).
inline bool terminal_sees_each_write() {
  return !exercise_program().under_wine;
}

// The exercise on a 25 x 80 terminal; `env` adds to the test's environment.
// The locale is "C" unless `env` names one, so that the decimal separator is
// "." whatever the developer's own locale is.
inline std::unique_ptr<PtySession> start_exercise(std::vector<std::string> env = {}) {
  ExerciseProgram p = exercise_program();
  if (std::none_of(env.begin(), env.end(),
                   [](const std::string& e) { return e.starts_with("LC_ALL="); }))
    env.push_back("LC_ALL=C");
  env.insert(env.end(), p.env.begin(), p.env.end());
  auto s = std::make_unique<PtySession>(PtyOptions{.program = p.program,
                                                   .args = p.args,
                                                   .env = std::move(env),
                                                   .rows = kExerciseRows,
                                                   .cols = kExerciseCols,
                                                   .wait_timeout = p.patience});
  // Wine's console takes the terminal out of line editing a moment after the
  // program has started; keys typed before would be the terminal's.
  if (p.under_wine) s->wait_for_raw_mode();
  return s;
}
#endif

// Waits until `prompt` stands just before the cursor, then types `line` and
// Enter. On a timeout the failure shows the screen.
::testing::AssertionResult answer(PtySession& s, std::string_view prompt, std::string_view line);

// Types the order, then the elements from A[1, 1] on, row by row, each row
// `columns` long, each when its own prompt stands waiting.
::testing::AssertionResult type_matrix(PtySession& s, std::string_view order, int columns,
                                       const std::vector<std::string>& elements);

// One element typed as `text`, at row `row` and column `column`.
struct Element {
  int row;
  int column;
  std::string text;
};

// What is typed for a matrix of the given order, row by row: "0" for every
// element but the given ones.
std::vector<std::string> typed_matrix(int order, const std::vector<Element>& elements);

// The worked example of order 3: the nine elements as they are typed, and the
// rows that the final screen shows from its top (blank rows below them).
const std::vector<std::string>& worked_example_elements();
const std::vector<std::string>& worked_example_final_rows();

// A whole screen: the given rows from the top, blank rows below them.
std::vector<std::string> screen_of(std::vector<std::string> top_rows);

// The screen's rows with each row that was filled to the right edge joined
// to the row it wrapped onto: report lines name source paths and may be wider
// than the window. Rows above the first wrapped one keep their row number.
std::vector<std::string> screen_lines(const PtySession& s);

struct RunTimeReport {
  std::size_t header_line = 0;  // index in the lines it was found in
  std::string before;           // what stands on the header's line before it
  int number = 0;
  std::string address;  // 8 upper-case hexadecimal digits
  // One per back-trace line: its address and the routine it names.
  std::vector<std::string> trace_addresses;
  std::vector<std::string> routines;
  bool ends_with_empty_line = false;
  std::size_t next_line = 0;  // the line after the report's empty line
};

// The first "Runtime error NNN at $XXXXXXXX" in `lines` and the back-trace
// lines below it, up to the empty line that ends the report.
std::optional<RunTimeReport> find_report(const std::vector<std::string>& lines);

// Waits for the end of the run, then checks that it stopped with run-time
// error `number`: the report's header stands on line `line` of the screen
// (see screen_lines) behind `before`; its back-trace lines, the first of them
// at the header's address, name `routines` in this order (a first entry "..."
// lets any routines come before the rest); an empty line ends it and only
// `after` follows it, then blank lines; the exit code is the number's low 8
// bits and the tty mode is back.
::testing::AssertionResult stopped_with(PtySession& s, int number, std::size_t line,
                                        std::string_view before,
                                        const std::vector<std::string>& routines,
                                        const std::vector<std::string>& after = {});

// The screen as text, for failure messages.
std::string screen_text(const PtySession& s);

}  // namespace testing_support
