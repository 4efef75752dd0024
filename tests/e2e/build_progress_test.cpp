// What ./run and ./check show of a build on a terminal (tools/build_progress.sh):
// each step of the build tool on one line that the next step overwrites, cut
// to the terminal's width; the line erased once the build is done, so that
// what stood on the screen before and what comes after are all that is left;
// nothing at all for a build with nothing to do; the compiler's messages and
// the log's place when the build fails. A fake build tool prints the lines,
// one step each time the test presses Enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyOptions;
using testing_support::PtySession;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

constexpr int kColumns = 60;

// Runs `steps` (printf lines of a build tool, run one by one, each after an
// Enter) through run_logged, then writes "after <status>".
std::unique_ptr<PtySession> fake_build(const std::string& log,
                                       const std::vector<std::string>& steps, int status) {
  std::string tool = "tool() { ";
  for (const std::string& step : steps) tool += "read -r; printf '%s\\n' '" + step + "'; ";
  tool += "read -r; return " + std::to_string(status) + "; }; ";
  const std::string script = "source '" + (kSourceRoot / "tools/build_progress.sh").string() +
                             "'; stty -echo -icanon; " + tool + "run_logged 'building x' '" + log +
                             "' tool; echo \"after $?\"";
  auto s = std::make_unique<PtySession>(PtyOptions{.program = "/bin/bash",
                                                   .args = {"-c", script},
                                                   .rows = 10,
                                                   .cols = kColumns,
                                                   .earlier_output = "$ ./run\r\n"});
  // No Enter is echoed once the tty has left line editing.
  EXPECT_TRUE(s->wait_for_raw_mode());
  return s;
}

// Presses Enter and waits for the screen to settle.
void step(PtySession& s) {
  s.send("\r");
  s.settle(std::chrono::milliseconds(150));
}

// The rows from the top to the last that is not blank.
std::vector<std::string> top_rows(const PtySession& s) {
  std::vector<std::string> rows = s.rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(BuildProgress, EachStepReplacesTheLastOnOneLineThatIsErasedAtTheEnd) {
  testing_support::ScratchDirectory dir;
  const std::string long_step =
      "[3/3] Linking CXX executable a/very/long/path/that/goes/on/past/the/edge/sectorsum";
  auto s = fake_build(
      dir / "build.log",
      {"[1/3] Building CXX object console/CMakeFiles/sectorsum_console.dir/a.cpp.o",
       "some compiler note", "[2/3] Building CXX object app/CMakeFiles/x.dir/b.cpp.o", long_step},
      0);
  step(*s);
  EXPECT_EQ(top_rows(*s), (std::vector<std::string>{
                              "$ ./run", "building x: [1/3] Building CXX object console/a.cpp.o"}));
  step(*s);  // not a step of the build: not shown
  step(*s);
  EXPECT_EQ(top_rows(*s), (std::vector<std::string>{
                              "$ ./run", "building x: [2/3] Building CXX object app/b.cpp.o"}));
  step(*s);
  const std::string shown = "building x: " + long_step;
  EXPECT_EQ(top_rows(*s), (std::vector<std::string>{"$ ./run", shown.substr(0, kColumns - 1)}));
  step(*s);
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(top_rows(*s), (std::vector<std::string>{"$ ./run", "after 0"}));
}

TEST(BuildProgress, ABuildWithNothingToDoShowsNothing) {
  testing_support::ScratchDirectory dir;
  auto s =
      fake_build(dir / "build.log",
                 {"[0/2] Re-checking globbed directories...",
                  "[1/1] Checking the layering of the includes", "[100%] Built target sectorsum"},
                 0);
  for (int k = 0; k < 3; ++k) {
    step(*s);
    EXPECT_EQ(s->output(), "") << "after step " << k;
  }
  step(*s);  // the end of the build
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(top_rows(*s), (std::vector<std::string>{"$ ./run", "after 0"}));
}

TEST(BuildProgress, AFailedBuildShowsTheCompilersMessagesAndTheLog) {
  testing_support::ScratchDirectory dir;
  const std::string log = dir / "build.log";
  auto s = fake_build(log,
                      {"[1/2] Building CXX object app/CMakeFiles/x.dir/b.cpp.o", "FAILED: b.cpp.o",
                       "b.cpp:3: error: no"},
                      1);
  for (int k = 0; k < 4; ++k) step(*s);
  ASSERT_TRUE(s->wait_exit());
  const std::string the_log = "building x: the build failed; its whole output is in " + log;
  std::vector<std::string> expected = {"$ ./run", "FAILED: b.cpp.o", "b.cpp:3: error: no"};
  // The last line may wrap on the narrow terminal.
  for (std::size_t at = 0; at < the_log.size(); at += kColumns)
    expected.push_back(the_log.substr(at, kColumns));
  expected.push_back("after 1");
  EXPECT_EQ(top_rows(*s), expected);
}

}  // namespace
