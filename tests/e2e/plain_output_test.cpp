// Output that cannot be drawn on gets the window as plain text: standard
// output to a file or a pipe gets a transcript of the dialogue (the prompts,
// what was read for each, the matrix, the result, or the report and its
// back-trace), and a terminal that takes no escape sequences (TERM=dumb)
// gets the same lines, typed lines being its own line editing's. No escape
// sequence is ever written there.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/target_program.h"
#include "tests/support/transcript_run.h"

namespace {

using testing_support::element_prompt;
using testing_support::find_report;
using testing_support::kOrderPrompt;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ScratchDirectory;
using testing_support::screen_text;

const std::string& kWorkedExampleInput = testing_support::kWorkedExampleInput;
const std::vector<std::string>& kWorkedExampleLines = testing_support::worked_example_transcript();

std::string joined(const std::vector<std::string>& lines) {
  return testing_support::joined_lines(lines, "\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

using RunResult = testing_support::TranscriptRun;

RunResult run_without_terminal(const std::string& input) {
  return testing_support::run_without_terminal(SECTORSUM_EXE, {}, {"LC_ALL=C"}, input,
                                               std::chrono::seconds(20));
}

TEST(Transcript, AWholeRunIsTheDialogueAsItWent) {
  const RunResult run = run_without_terminal(kWorkedExampleInput);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, joined(kWorkedExampleLines));
}

// What was read for a prompt is the line as edited: the window's row when
// the cursor left it, not each key. A line longer than the window's row is
// one line of the transcript.
TEST(Transcript, EachPromptStandsWithTheLineReadForIt) {
  const std::string long_zero(100, '0');
  const struct {
    const char* name;
    std::string input;
    std::string line;  // the transcript's third line
  } cases[] = {
      {"Backspace at the end", "2\n1\n12\x7f\n3\n4\n\n", "A[1, 2] = ? 1"},
      {"Esc empties the line",
       "2\n1\n99\x1b"
       "2\n3\n4\n\n",
       "A[1, 2] = ? 2"},
      {"a line wider than the window", "2\n1\n" + long_zero + "2\n3\n4\n\n",
       "A[1, 2] = ? " + long_zero + "2"},
      // 254 characters fill the line; the keys after them are dropped.
      {"a line longer than the editor holds", "2\n1\n" + std::string(300, '0') + "2\n3\n4\n\n",
       "A[1, 2] = ? " + std::string(254, '0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_without_terminal(c.input);
    EXPECT_EQ(run.exit_code, 0);
    const std::vector<std::string> lines = lines_of(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[1], "A[1, 1] = ? 1");
    EXPECT_EQ(lines[2], c.line);
    EXPECT_EQ(lines[3], "A[2, 1] = ? 3");
    EXPECT_NE(run.output.find("\n      MATRICA\n"), std::string::npos) << run.output;
  }
}

// A stop: the report with its back-trace, behind what stood on its row.
TEST(Transcript, AStoppedRunEndsWithTheReportAndItsBackTrace) {
  const struct {
    const char* name;
    std::string input;
    int number;
    std::string before;  // what stands before the report on its line
  } cases[] = {
      {"an invalid number", "2\n1\nx\n", 106, ""},
      {"the input ends", "2\n1\n", 100, "A[1, 2] = ? "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_without_terminal(c.input);
    EXPECT_EQ(run.exit_code, c.number);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    const std::vector<std::string> lines = lines_of(run.output);
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0], std::string(kOrderPrompt) + "2");
    EXPECT_EQ(lines[1], "A[1, 1] = ? 1");
    const auto report = find_report(lines);
    ASSERT_TRUE(report.has_value()) << run.output;
    EXPECT_EQ(report->number, c.number);
    EXPECT_EQ(report->before, c.before);
    ASSERT_GE(report->routines.size(), 3u) << run.output;
    EXPECT_EQ(report->routines.front(), "INPUTOUTPUT");
    EXPECT_EQ(report->routines.back(), "EXE_ENTRY");
    EXPECT_EQ(report->trace_addresses.front(), report->address);
    EXPECT_TRUE(report->ends_with_empty_line);
    EXPECT_EQ(report->next_line, lines.size()) << run.output;
  }
}

// Started from a terminal (`printf ... | sectorsum > out.txt` typed in a
// shell): the transcript is the same, and the terminal gets nothing at all.
TEST(Transcript, WithATerminalAtHandTheTerminalGetsNothing) {
  ScratchDirectory scratch;
  const std::string in_path = scratch / "in.txt";
  const std::string out_path = scratch / "out.txt";
  std::ofstream(in_path) << kWorkedExampleInput;
  PtyOptions options{.program = "/bin/sh",
                     .args = {"-c", "cat '" + in_path + "' | " +
                                        testing_support::program_command_line(SECTORSUM_EXE) +
                                        " > '" + out_path + "'"},
                     .env = {"LC_ALL=C"}};
  PtySession s(options);
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.output(), "");
  EXPECT_EQ(file_text(out_path), joined(kWorkedExampleLines));
  EXPECT_TRUE(s.termios_restored());
}

PtyOptions dumb_terminal() {
  return PtyOptions{.program = SECTORSUM_EXE, .env = {"LC_ALL=C", "TERM=dumb"}};
}

// Typed as a person types at a terminal in its own line editing: the tty
// echoes the line; the program shows the prompts and what follows them.
TEST(DumbTerminal, TheWholeDialogueRunsWithoutAnEscapeByte) {
  PtySession s(dumb_terminal());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt)) << screen_text(s);
  s.send("3\r");
  const std::vector<std::string>& elements = testing_support::worked_example_elements();
  for (int k = 0; k < 9; ++k) {
    ASSERT_TRUE(s.wait_for_prompt(element_prompt(k / 3 + 1, k % 3 + 1))) << screen_text(s);
    s.send(elements[k] + "\r");
  }
  ASSERT_TRUE(s.wait_for_text("glavnoj")) << screen_text(s);
  s.settle();
  s.send("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << s.output();
  std::vector<std::string> rows = s.rows();
  rows.resize(kWorkedExampleLines.size());
  EXPECT_EQ(rows, kWorkedExampleLines) << screen_text(s);
  EXPECT_TRUE(s.termios_restored());
}

// Where the terminal does not echo (an editor's shell buffer shows the
// typed line itself and turns the tty's echo off), the program does not
// either: it writes the prompts alone.
TEST(DumbTerminal, TheProgramNeverEchoesWhatTheTerminalReads) {
  PtyOptions options = dumb_terminal();
  options.program = "/bin/sh";
  options.args = {"-c", "stty -echo; exec " + testing_support::program_command_line(SECTORSUM_EXE)};
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_text(kOrderPrompt)) << screen_text(s);
  s.send("1\r");
  ASSERT_TRUE(s.wait_for_text(element_prompt(1, 1))) << screen_text(s);
  s.send("5\r");
  ASSERT_TRUE(s.wait_for_text("glavnoj")) << screen_text(s);
  s.send("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  const std::string dialogue = std::string(kOrderPrompt) + element_prompt(1, 1) +
                               "\n\n\n      MATRICA\n\n    5\n\n"
                               "Summa elementov lezhashih vyshe i nizhe perese4enija\n"
                               "glavnoj i pobo4noj diagonalej  =    0\n";
  // The tty turns each line end into CR LF.
  std::string expected;
  for (const char c : dialogue) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(s.output(), expected);
}

// Ctrl+C is still the interrupt: the report, 217, the tty as it was.
TEST(DumbTerminal, CtrlCStopsTheRunWith217) {
  PtySession s(dumb_terminal());
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt)) << screen_text(s);
  s.send("2\r");
  ASSERT_TRUE(s.wait_for_prompt(element_prompt(1, 1))) << screen_text(s);
  s.send("\x03");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 217);
  EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << s.output();
  const auto report = find_report(testing_support::screen_lines(s));
  ASSERT_TRUE(report.has_value()) << screen_text(s);
  EXPECT_EQ(report->number, 217);
  EXPECT_TRUE(s.termios_restored());
}

}  // namespace
