// The Debian package's programs, unpacked from the .deb into a directory of
// their own, as an installation would put them: the dialogue, the report named
// from the program's own records, and the hand-off to the packaged host.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/package/unpacked_package.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/host_process.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PtySession;
using testing_support::ScratchDirectory;

// The unpacked program started on a terminal of the exercise's size.
PtySession start_dialogue(const std::string& program, std::vector<std::string> args) {
  return PtySession({.program = program,
                     .args = std::move(args),
                     .env = {"LC_ALL=C"},
                     .rows = testing_support::kExerciseRows,
                     .cols = testing_support::kExerciseCols,
                     .wait_timeout = std::chrono::seconds(10)});
}

class DebPackageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::unpack_deb(SECTORSUM_DEB, root_)); }

  std::string installed(const std::string& name) const { return root_ / ("usr/bin/" + name); }

  PtySession start() const { return start_dialogue(installed("sectorsum"), {}); }

  ScratchDirectory root_;
};

TEST_F(DebPackageTest, TheProgramRunsTheDialogueAndThePackagedHostTakesItsFinalScreen) {
  ScratchDirectory out;
  PtySession s = start();
  testing_support::HostProcess host(
      installed("sectorsum-host"),
      {"--count", "1", "--timeout", "20", "--out", out.path(), "--pid", std::to_string(s.pid())});
  ASSERT_TRUE(host.wait_for_line("listening "));
  ASSERT_NO_FATAL_FAILURE(testing_support::type_worked_example(s));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.rows(), testing_support::screen_of(testing_support::worked_example_final_rows()));
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  testing_support::expect_final_screen_of(out, s, static_cast<std::uint32_t>(s.pid()));
}

TEST_F(DebPackageTest, TheReportNamesRoutinesAndLinesFromTheProgramsOwnRecords) {
  PtySession s = start();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_overflowing_element(s));
  testing_support::expect_overflow_report_named_from_the_package(s);
}

// The arm64 package's program, under qemu-user: the same dialogue, and the
// report named from its own records under the package build's fixed path.
class Arm64DebPackageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::unpack_deb(SECTORSUM_ARM64_DEB, root_)); }

  PtySession start() const {
    return start_dialogue(SECTORSUM_QEMU_AARCH64, {root_ / "usr/bin/sectorsum"});
  }

  ScratchDirectory root_;
};

TEST_F(Arm64DebPackageTest, TheProgramRunsTheDialogue) {
  PtySession s = start();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_worked_example(s));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.rows(), testing_support::screen_of(testing_support::worked_example_final_rows()));
}

TEST_F(Arm64DebPackageTest, TheReportNamesRoutinesAndLinesFromTheProgramsOwnRecords) {
  PtySession s = start();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_overflowing_element(s));
  testing_support::expect_overflow_report_named_from_the_package(s);
}

}  // namespace
