// How the exercise takes its input: the line editor's keys at a prompt, as a
// terminal sends them, and the lines of a file in place of the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/target_program.h"

namespace {

using testing_support::element_prompt;
using testing_support::ExerciseProgram;
using testing_support::kOrderPrompt;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::screen_of;
using testing_support::screen_text;
using testing_support::start_exercise;
using testing_support::worked_example_final_rows;

// Keys typed at the order prompt, and what stands behind the prompt once the
// program has taken them: the line and the cursor's place in it.
struct EditStep {
  std::string keys;
  std::string echo;
  int cursor;
};

struct EditCase {
  const char* name;
  // Each step is typed once the one before shows; Enter follows the last.
  // (A lone Esc is told from a sequence by the time after it: the next key
  // waits until the line is empty.)
  std::vector<EditStep> steps;
  const char* order;  // the order the line gives
  // Wine's console gives the key no character (docs/windows.md).
  bool not_under_wine = false;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

// Until the order prompt stands on the top row with `echo` behind it and
// the cursor `cursor` places into it.
::testing::AssertionResult shows_order_line(PtySession& s, const std::string& echo, int cursor) {
  std::string row = std::string(kOrderPrompt) + echo;
  row.erase(row.find_last_not_of(' ') + 1);  // as a row reads, without trailing blanks
  const testing_support::ScreenPos at{0, static_cast<int>(kOrderPrompt.size()) + cursor};
  if (s.wait_until([&] { return s.row(0) == row && s.cursor() == at; }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no \"" << echo << "\" with the cursor at " << cursor << ", cursor at row "
         << s.cursor().row << " column " << s.cursor().col << "\n"
         << screen_text(s);
}

class ExerciseEditing : public ::testing::TestWithParam<EditCase> {};

// The order line is edited, then taken: an order of 1 asks for A[1, 1], an
// order of 2 for A[1, 1] and then A[1, 2].
TEST_P(ExerciseEditing, TheEditedLineIsTheOneRead) {
  const EditCase& c = GetParam();
  if (c.not_under_wine && testing_support::exercise_program().under_wine)
    GTEST_SKIP() << "Wine's console differs here (docs/windows.md)";
  auto s = start_exercise();
  ASSERT_TRUE(s->wait_for_prompt(kOrderPrompt)) << screen_text(*s);
  for (const EditStep& step : c.steps) {
    s->send(step.keys);
    ASSERT_TRUE(shows_order_line(*s, step.echo, step.cursor))
        << "after " << step.keys.size() << " bytes of keys";
  }
  s->send("\r");
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 1))) << screen_text(*s);
  EXPECT_EQ(s->row(0), std::string(kOrderPrompt) + c.steps.back().echo);
  s->send("5\r");
  const std::string next = std::string(c.order) == "1" ? "glavnoj" : element_prompt(1, 2);
  EXPECT_TRUE(s->wait_for_text(next)) << screen_text(*s);
}

constexpr const char* kLeft = "\x1b[D";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";

INSTANTIATE_TEST_SUITE_P(
    Keys, ExerciseEditing,
    ::testing::Values(
        EditCase{"LeftOverwrites",
                 {{"13", "13", 2}, {kLeft, "13", 1}, {kLeft, "13", 0}, {"2", "23", 1}},
                 "23"},
        EditCase{
            "HomeAndEnd",
            {{"13", "13", 2}, {kHome, "13", 0}, {"2", "23", 1}, {kEnd, "23", 2}, {"4", "234", 3}},
            "234"},
        EditCase{"BackspaceAtTheEnd", {{"13", "13", 2}, {"\x7f", "1", 1}}, "1"},
        EditCase{"BackspaceInsideDoesNothing",
                 {{"12", "12", 2}, {kLeft, "12", 1}, {"\x7f", "12", 1}},
                 "12"},
        EditCase{"RightPassesOver",
                 {{"19", "19", 2}, {kHome, "19", 0}, {kRight, "19", 1}, {"2", "12", 2}},
                 "12"},
        EditCase{
            "EscEmptiesTheLine", {{"12", "12", 2}, {"\x1b", "", 0}, {"3", "3", 1}}, "3", true}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A line holds 254 characters; keys typed beyond are dropped, and the line
// ends as it stood. Typed at the order prompt, it wraps over four rows: the
// prompt's 38 columns and 42 characters, two full rows, and 52 characters.
TEST(ExerciseFullLine, KeysBeyondAFullLineAreDropped) {
  const std::string full = std::string(253, '0') + "1";
  auto s = start_exercise();
  ASSERT_TRUE(s->wait_for_prompt(kOrderPrompt)) << screen_text(*s);
  s->send(full);
  const int end = static_cast<int>(kOrderPrompt.size() + full.size());
  const testing_support::ScreenPos after_line{end / testing_support::kExerciseCols,
                                              end % testing_support::kExerciseCols};
  ASSERT_TRUE(s->wait_until([&] { return s->cursor() == after_line; })) << screen_text(*s);
  // Would make the order 12 or more, were any of them kept.
  s->send("22");
  s->send("2\r");
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 1))) << screen_text(*s);
  std::string shown;
  for (int row = 0; row <= after_line.row; ++row) shown += s->row(row);
  EXPECT_EQ(shown, std::string(kOrderPrompt) + full) << screen_text(*s);
  s->send("5\r");
  EXPECT_TRUE(s->wait_for_text("glavnoj")) << screen_text(*s);
}

// Standard input from a file or a pipe: each line is typed in turn and
// echoed, and the end of the data before the final Enter stops the run with
// 100.
class ExerciseFromData : public ::testing::TestWithParam<bool> {};

TEST_P(ExerciseFromData, EachLineIsTypedInTurnAndTheEndOfTheDataStopsWith100) {
  const bool from_a_pipe = GetParam();
  const std::string lines = "3\n1\n2.4\n3\n4\n5\n6\n7\n8.4\n9\n";
  testing_support::ScratchDirectory scratch;
  const std::string path = scratch.path() + "/input.txt";
  std::ofstream(path) << lines;
  const ExerciseProgram p = testing_support::exercise_program();
  std::vector<std::string> env = {"LC_ALL=C"};
  env.insert(env.end(), p.env.begin(), p.env.end());
  PtyOptions options{.program = p.program,
                     .args = p.args,
                     .env = env,
                     .rows = testing_support::kExerciseRows,
                     .cols = testing_support::kExerciseCols};
  if (from_a_pipe) {
    std::string command =
        "cat '" + path + "' | " + testing_support::program_command_line(p.program);
    for (const std::string& arg : p.args) command += " '" + arg + "'";
    options.program = "/bin/sh";
    options.args = {"-c", command};
  } else {
    options.stdin_file = path;
  }
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit()) << screen_text(s);
  EXPECT_EQ(s.exit_code(), 100);
  const std::vector<std::string> rows = worked_example_final_rows();
  const std::vector<std::string> shown = s.rows();
  ASSERT_GE(shown.size(), rows.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + rows.size()), rows)
      << screen_text(s);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExerciseFromData, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "APipe" : "AFile");
                         });

}  // namespace
