// The run-time error report of real executables under a pseudo-terminal, as
// the terminal emulator shows it: the back-trace lines name each routine with
// its source line and file, from the tables the build added to the program's
// own file, and an executable without them gets plain lines. The expected
// lines are found in the sources by their marker comments or their text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/error_report.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/target_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ErrorReport;
using testing_support::PtyOptions;
using testing_support::PtySession;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kReportSource = (kSourceRoot / "tests/programs/backtrace_report.cpp").string();
const std::string kEntrySource = (kSourceRoot / "runtime/entry.cpp").string();
const std::string kInputOutputSource = (kSourceRoot / "app/input_output.cpp").string();
const std::string kMainSource = (kSourceRoot / "app/main.cpp").string();
const std::string kNumberReadingSource = (kSourceRoot / "console/number_reading.cpp").string();
const std::string kSummaSource = (kSourceRoot / "app/summa.cpp").string();

constexpr const char* kOrderPrompt = "Vvedite koli4estvo strok i stolbcov - ";

// A terminal wide enough for the longest report line.
PtyOptions on_wide_terminal(const std::string& program, const std::vector<std::string>& args = {}) {
  PtyOptions options;
  options.program = program;
  options.args = args;
  options.cols = testing_support::kReportColumns;
  return options;
}

// The report on the screen once the program has ended with `error`.
ErrorReport finished_report(PtySession& s, int error) {
  EXPECT_TRUE(s.wait_exit()) << "the program did not end";
  EXPECT_EQ(s.exit_code(), error);
  const auto report = testing_support::find_error_report(s.rows());
  if (!report) {
    ADD_FAILURE() << "no report on the screen: " << ::testing::PrintToString(s.rows());
    return {};
  }
  EXPECT_EQ(report->number, error);
  return *report;
}

// The number of the source line that holds `marker`.
int line_of(const std::string& source, const std::string& marker) {
  std::ifstream in(source);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number)
    if (text.find(marker) != std::string::npos) return number;
  ADD_FAILURE() << marker << " not found in " << source;
  return 0;
}

struct Expected {
  std::string function;
  std::string source;
  std::string marker;
  int after = 0;  // the line this many lines after the marker's
};

// "  $" and 8 hex digits, then what was expected of the address.
void expect_line(const std::string& line, const Expected& e) {
  static const std::regex address("  \\$[0-9A-F]{8}");
  ASSERT_GE(line.size(), 11u) << line;
  EXPECT_TRUE(std::regex_match(line.substr(0, 11), address)) << line;
  EXPECT_EQ(line.substr(11), "  " + e.function + ",  line " +
                                 std::to_string(line_of(e.source, e.marker) + e.after) + " of " +
                                 e.source);
}

// The header alone on its row, then the error address's line and its
// callers' lines as expected, then the empty row.
void expect_report(const ErrorReport& report, const std::vector<Expected>& lines) {
  EXPECT_EQ(report.text_before, "");
  ASSERT_EQ(report.lines.size(), lines.size()) << ::testing::PrintToString(report.lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(report.line_addresses.front(), report.address);
  for (std::size_t k = 0; k < lines.size(); ++k) expect_line(report.lines[k], lines[k]);
  EXPECT_TRUE(report.ends_with_empty_line);
}

std::string program(const std::string& name) {
  return std::string(SECTORSUM_TEST_PROGRAMS) + "/" + name;
}

struct Scenario {
  const char* argument;
  int error;
  std::vector<Expected> lines;  // from the error address on
};

std::vector<Expected> deep_lines() {
  // On a terminal the walk stops after 9 caller lines.
  std::vector<Expected> lines = {{"DEEP", kReportSource, "@deep-check"}};
  for (int k = 0; k < 9; ++k) lines.push_back({"DEEP", kReportSource, "@recurse"});
  return lines;
}

const Expected kEntryLine = {"EXE_ENTRY", kEntrySource,
                             "platform::call_as_outermost_frame(main_block);"};

TEST(BacktraceReport, EachLineNamesTheRoutineItsLineAndItsFile) {
  const Scenario scenarios[] = {
      {"io",
       106,
       {{"FAILINGCHECK", kReportSource, "@io-check"},
        {"main", kReportSource, "@call-io"},
        kEntryLine}},
      {"run",
       205,
       {{"READNUMBER", kReportSource, "@run-error"},
        {"ENTRYSTAGE", kReportSource, "@call-read"},
        {"main", kReportSource, "@call-stage"},
        kEntryLine}},
      {"deep", 106, deep_lines()},
  };
  for (const Scenario& c : scenarios) {
    SCOPED_TRACE(c.argument);
    PtySession s(on_wide_terminal(program("tp_backtrace_report"), {c.argument}));
    expect_report(finished_report(s, c.error), c.lines);
  }
}

TEST(BacktraceReport, AnExecutableWithoutTheTablesHasPlainLines) {
  PtySession s(on_wide_terminal(program("tp_backtrace_plain")));
  const ErrorReport report = finished_report(s, 106);
  EXPECT_EQ(report.text_before, "");
  ASSERT_EQ(report.lines.size(), 3u) << ::testing::PrintToString(s.rows());
  for (const std::string& line : report.lines)
    EXPECT_TRUE(std::regex_match(line, std::regex("  \\$[0-9A-F]{8}"))) << line;
  EXPECT_EQ(report.line_addresses.front(), report.address);
  EXPECT_TRUE(report.ends_with_empty_line);
}

// A non-number typed at the order prompt: the I/O check after the read of
// the order stops the run in INPUTOUTPUT, called by the main block, called by
// the entry routine.
TEST(SectorsumReport, ANonNumberAtTheOrderPromptNamesInputOutputMainAndTheEntry) {
  PtySession s(on_wide_terminal(SECTORSUM_EXE));
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("abc\r");
  const ErrorReport report = finished_report(s, 106);
  EXPECT_EQ(s.row(0), std::string(kOrderPrompt) + "abc");
  EXPECT_EQ(report.row, 1u);
  expect_report(report, {{"INPUTOUTPUT", kInputOutputSource, "READINTEGER(INPUT, order);", 1},
                         {"main", kMainSource, "  INPUTOUTPUT();"},
                         kEntryLine});
}

// The tables are read from the program's file by the name it was started
// with: a path relative to the working directory, a symbolic link, a path
// found on PATH. Each must still lead to the file, or the lines are plain.
TEST(SectorsumReport, TheRoutinesAreNamedHoweverTheProgramWasStarted) {
  const testing_support::ScratchDirectory scratch;
  const fs::path exe = fs::path(SECTORSUM_EXE);
  const std::string emulator = testing_support::command_prefix_for(exe.string());
  fs::create_directory(scratch / "sub");
  fs::create_symlink(exe, scratch / "linked");
  struct Start {
    const char* how;
    std::string directory;
    std::string command;
  };
  const Start starts[] = {
      {"relative to the working directory", exe.parent_path().string(),
       "exec " + emulator + "./" + exe.filename().string()},
      {"through a link, by a relative path", scratch.path(),
       "exec " + emulator + "./sub/../linked"},
      {"found on PATH", scratch.path(), "PATH=\"$PWD\" exec " + emulator + "linked"},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.how);
    PtySession s(
        on_wide_terminal("/bin/sh", {"-c", "cd \"$0\" && " + start.command, start.directory}));
    ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
    s.send("abc\r");
    expect_report(finished_report(s, 106),
                  {{"INPUTOUTPUT", kInputOutputSource, "READINTEGER(INPUT, order);", 1},
                   {"main", kMainSource, "  INPUTOUTPUT();"},
                   kEntryLine});
  }
}

// A value that a double cannot hold, typed for an element other than the
// last: its store does not fault, the next element's prompt is written, and
// the overflow is reported at the next floating-point instruction: the
// clearing of the target as the next read begins. The report names that real
// read first, with INPUTOUTPUT as its caller.
TEST(SectorsumReport, AnOverflowingElementIsReportedInTheNextRealRead) {
  PtySession s(on_wide_terminal(SECTORSUM_EXE));
  ASSERT_TRUE(s.wait_for_prompt(kOrderPrompt));
  s.send("2\r");
  ASSERT_TRUE(s.wait_for_prompt("A[1, 1] = ? "));
  s.send("1e400\r");
  const ErrorReport report = finished_report(s, 205);
  EXPECT_EQ(s.row(1), "A[1, 1] = ? 1e400");
  // Nothing could be typed at the next prompt: the report stands behind it.
  EXPECT_EQ(report.row, 2u);
  EXPECT_EQ(report.text_before, "A[1, 2] = ? ");
  ASSERT_EQ(report.lines.size(), 4u) << ::testing::PrintToString(s.rows());
  EXPECT_EQ(report.line_addresses.front(), report.address);
  // The clearing of the target, READREAL's first statement.
  expect_line(report.lines[0], {"READREAL", kNumberReadingSource, "platform::real_clear(&value);"});
  expect_line(report.lines[1], {"INPUTOUTPUT", kInputOutputSource, "READREAL(INPUT, value);"});
  expect_line(report.lines[2], {"main", kMainSource, "  INPUTOUTPUT();"});
  expect_line(report.lines[3], kEntryLine);
  EXPECT_TRUE(report.ends_with_empty_line);
}

struct OverflowCase {
  const char* name;
  int order;
  std::vector<testing_support::Element> elements;
  std::vector<Expected> lines;
};

void PrintTo(const OverflowCase& c, std::ostream* os) {
  *os << c.name;
}

const OverflowCase kOverflowCases[] = {
    // S1 and S2 are finite, their sum is not: reported as S is loaded for the
    // result line.
    {"TheSumInSumma",
     3,
     {{1, 2, "1e308"}, {3, 2, "1e308"}},
     {{"SUMMA", kSummaSource, "runtime::real_load_double(&S)"},
      {"main", kMainSource, "  SUMMA();"},
      kEntryLine}},
    // The last element does not fit a double: reported as it is loaded for
    // the display of the matrix.
    {"TheLastElementInInputOutput",
     2,
     {{2, 2, "1e400"}},
     {{"INPUTOUTPUT", kInputOutputSource, "runtime::real_load_double(&A[I - 1][J - 1])"},
      {"main", kMainSource, "  INPUTOUTPUT();"},
      kEntryLine}},
};

class SectorsumOverflowReport : public ::testing::TestWithParam<OverflowCase> {};

// An overflow left by a store is reported at the next floating-point
// instruction. Here that is the load of a double written out in an inlined
// x87 helper: the line is the one in the routine's own source that uses the
// helper, not a line of the helper's header.
TEST_P(SectorsumOverflowReport, NamesTheLineOfTheRoutineThatUsesTheInlinedHelper) {
  const OverflowCase& c = GetParam();
  PtySession s(on_wide_terminal(SECTORSUM_EXE));
  ASSERT_TRUE(testing_support::type_matrix(s, std::to_string(c.order), c.order,
                                           testing_support::typed_matrix(c.order, c.elements)));
  expect_report(finished_report(s, 205), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Overflows, SectorsumOverflowReport, ::testing::ValuesIn(kOverflowCases));

}  // namespace
