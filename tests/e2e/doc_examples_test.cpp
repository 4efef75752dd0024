// The examples of output in README.md and docs/ are what the programs show:
// each example block marked "<!-- example: NAME -->" is compared with the
// screen of a run made here, with every code address written as $XXXXXXXX
// and the source tree's directory as "...". A change that alters what a
// person sees fails here until the example is brought up to date.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/error_report.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyOptions;
using testing_support::PtySession;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

constexpr const char* kStale =
    "the example no longer shows what the program does: put the run's lines (the first value) "
    "in its place";

// The lines of the example block that follows the marker of `name` in
// `file`: an indented block without its indent, or the lines of a fenced one.
std::vector<std::string> example_block(const std::string& file, const std::string& name) {
  std::ifstream in(kSourceRoot / file);
  const std::string marker = "<!-- example: " + name + " -->";
  std::string line;
  while (std::getline(in, line) && line != marker) {
  }
  std::vector<std::string> block;
  if (!in) {
    ADD_FAILURE() << marker << " not found in " << file;
    return block;
  }
  while (std::getline(in, line) && line.empty()) {
  }
  if (line.starts_with("```")) {
    while (std::getline(in, line) && !line.starts_with("```")) block.push_back(line);
    return block;
  }
  for (; in && (line.starts_with("    ") || line.empty()); std::getline(in, line))
    block.push_back(line.empty() ? line : line.substr(4));
  while (!block.empty() && block.back().empty()) block.pop_back();
  return block;
}

// Addresses and the source tree's directory as the examples write them.
std::vector<std::string> normalised(std::vector<std::string> lines) {
  static const std::regex address("\\$[0-9A-F]{8}");
  const std::string root = kSourceRoot.string();
  for (std::string& line : lines) {
    line = std::regex_replace(line, address, "$$XXXXXXXX");
    for (std::size_t at; (at = line.find(root)) != std::string::npos;)
      line.replace(at, root.size(), "...");
  }
  return lines;
}

// The screen's rows from the one that holds the report's header down to the
// last back-trace line, once the program has ended.
std::vector<std::string> report_rows(PtySession& s) {
  EXPECT_TRUE(s.wait_exit()) << testing_support::screen_text(s);
  const std::vector<std::string> rows = s.rows();
  auto first = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("Runtime error ") != std::string::npos;
  });
  auto last = std::find(first, rows.end(), "");
  return {first, last};
}

// The screen's rows from the top down to the last one that is not blank.
std::vector<std::string> top_rows(const PtySession& s) {
  std::vector<std::string> rows = s.rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(DocExamples, ReadmeSessionWhileTheElementsAreTyped) {
  auto s = testing_support::start_exercise();
  std::vector<std::string> elements = testing_support::worked_example_elements();
  const std::string last = elements.back();
  elements.pop_back();
  ASSERT_TRUE(testing_support::type_matrix(*s, "3", 3, elements));
  ASSERT_TRUE(s->wait_for_prompt(testing_support::element_prompt(3, 3)));
  s->send(last);
  ASSERT_TRUE(s->wait_for_prompt(testing_support::element_prompt(3, 3) + last));
  EXPECT_EQ(top_rows(*s), example_block("README.md", "session-entry")) << kStale;
}

TEST(DocExamples, ReadmeSessionFinalScreen) {
  auto s = testing_support::start_exercise();
  ASSERT_TRUE(testing_support::type_matrix(*s, "3", 3, testing_support::worked_example_elements()));
  ASSERT_TRUE(s->wait_for_text("diagonalej"));
  s->settle();
  EXPECT_EQ(top_rows(*s), example_block("README.md", "session-final")) << kStale;
}

// An element that does not fit a double, typed for the first element of an
// order-2 matrix: the report stands behind the next prompt.
TEST(DocExamples, ReadmeReportOfAnOverflow) {
  PtySession s(PtyOptions{
      .program = SECTORSUM_EXE, .env = {"LC_ALL=C"}, .cols = testing_support::kReportColumns});
  ASSERT_TRUE(testing_support::type_matrix(s, "2", 2, {"1e400"}));
  EXPECT_EQ(normalised(report_rows(s)), normalised(example_block("README.md", "overflow-report")))
      << kStale;
}

TEST(DocExamples, BacktraceReportOfAFailedCheck) {
  PtySession s(PtyOptions{.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_backtrace_report",
                          .args = {"io"},
                          .cols = testing_support::kReportColumns});
  EXPECT_EQ(normalised(report_rows(s)),
            normalised(example_block("docs/backtrace.md", "failed-check-report")))
      << kStale;
}

}  // namespace
