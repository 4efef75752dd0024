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

struct EditCase {
  const char* name;
  // Typed at the order prompt, Enter included; a pause after each part but
  // the last (a lone Esc is told from a sequence by the time after it).
  std::vector<std::string> keys;
  std::string echo;   // what stands behind the prompt then
  const char* order;  // the order the line gives
  // Wine's console gives the key no character (docs/windows.md).
  bool not_under_wine = false;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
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
  for (std::size_t k = 0; k < c.keys.size(); ++k) {
    if (k > 0) s->settle(std::chrono::milliseconds(200));
    s->send(c.keys[k]);
  }
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 1))) << screen_text(*s);
  EXPECT_EQ(s->row(0), std::string(kOrderPrompt) + c.echo);
  s->send("5\r");
  const std::string next = std::string(c.order) == "1" ? "glavnoj" : element_prompt(1, 2);
  EXPECT_TRUE(s->wait_for_text(next)) << screen_text(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExerciseEditing,
    ::testing::Values(EditCase{"LeftOverwrites", {"13\x1b[D\x1b[D2\r"}, "23", "23"},
                      EditCase{"HomeAndEnd", {"3\x1b[H1\x1b[F\r"}, "1", "1"},
                      EditCase{"BackspaceAtTheEnd", {"13\x7f\r"}, "1", "1"},
                      EditCase{"BackspaceInsideDoesNothing", {"12\x1b[D\x7f\r"}, "12", "12"},
                      EditCase{"RightPassesOver", {"19\x1b[H\x1b[C2\r"}, "12", "12"},
                      EditCase{"EscEmptiesTheLine", {"12", "\x1b", "3\r"}, "3", "3", true}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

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
