// The Windows program with no console at all (here: Wine started with no
// terminal, its input a pipe and its output a file) writes the window to its
// standard output as plain text, as the Linux program does, its lines ended
// by CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/transcript_run.h"

namespace {

using testing_support::find_report;

testing_support::TranscriptRun run_windows_program(const std::string& input) {
  const testing_support::ExerciseProgram p = testing_support::exercise_program();
  std::vector<std::string> env = {"LC_ALL=C"};
  env.insert(env.end(), p.env.begin(), p.env.end());
  return testing_support::run_without_terminal(p.program, p.args, env, input, p.patience);
}

TEST(WindowsTranscript, AWholeRunIsTheDialogueAsItWent) {
  const auto run = run_windows_program(testing_support::kWorkedExampleInput);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output,
            testing_support::joined_lines(testing_support::worked_example_transcript(), "\r\n"));
}

TEST(WindowsTranscript, AStoppedRunEndsWithTheReportAndItsBackTrace) {
  const auto run = run_windows_program("2\n1\nx\n");
  EXPECT_EQ(run.exit_code, 106);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < run.output.size();) {
    const std::size_t end = run.output.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(run.output.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 3u) << run.output;
  EXPECT_EQ(lines[2], "A[1, 2] = ? x");
  const auto report = find_report(lines);
  ASSERT_TRUE(report.has_value()) << run.output;
  EXPECT_EQ(report->number, 106);
  ASSERT_GE(report->routines.size(), 3u) << run.output;
  EXPECT_EQ(report->routines.front(), "INPUTOUTPUT");
  EXPECT_EQ(report->routines.back(), "EXE_ENTRY");
  EXPECT_TRUE(report->ends_with_empty_line);
  EXPECT_EQ(report->next_line, lines.size()) << run.output;
}

}  // namespace
