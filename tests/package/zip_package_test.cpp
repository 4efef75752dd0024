// The Windows zip, unpacked into a directory of its own and run under Wine in
// a prefix made for these tests alone: the dialogue, the report named from the
// program's own records, and the hand-off to the unpacked host.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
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

// A run under Wine can take seconds per step on a busy machine.
constexpr std::chrono::seconds kPatience(40);

class ZipPackageTest : public ::testing::Test {
 protected:
  // One fresh prefix for the suite: making one takes about ten seconds.
  static void SetUpTestSuite() {
    prefix_ = new ScratchDirectory;
    folder_ = new ScratchDirectory;
    prepared_ =
        testing_support::unpack_zip(SECTORSUM_ZIP, *folder_) &&
        testing_support::shell("'" SECTORSUM_WINDOWS_TOOL "' prefix '" + prefix_->path() +
                               "' && '" SECTORSUM_WINDOWS_TOOL "' start '" + prefix_->path() + "'");
  }
  static void TearDownTestSuite() {
    testing_support::shell("'" SECTORSUM_WINDOWS_TOOL "' stop '" + prefix_->path() + "'");
    delete folder_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_TRUE(prepared_) << "unpacking the zip or making the prefix"; }

  static std::vector<std::string> wine_env() {
    return {"WINEPREFIX=" + prefix_->path(), "WINEDEBUG=-all"};
  }
  // The zip holds one folder, named for the version.
  static std::string unpacked(const std::string& name) {
    return *folder_ / ("sectorsum-" SECTORSUM_VERSION "/" + name);
  }

  static std::unique_ptr<PtySession> start() {
    std::vector<std::string> env = wine_env();
    env.push_back("LC_ALL=C");
    auto s = std::make_unique<PtySession>(PtyOptions{.program = SECTORSUM_WINE,
                                                     .args = {unpacked("sectorsum.exe")},
                                                     .env = env,
                                                     .rows = testing_support::kExerciseRows,
                                                     .cols = testing_support::kExerciseCols,
                                                     .wait_timeout = kPatience});
    // Keys typed before Wine's console has the terminal would be the tty's.
    s->wait_for_raw_mode();
    return s;
  }

  static std::unique_ptr<testing_support::HostProcess> host(std::vector<std::string> args) {
    args.insert(args.begin(), unpacked("sectorsum-host.exe"));
    return std::make_unique<testing_support::HostProcess>(SECTORSUM_WINE, args, wine_env(),
                                                          kPatience);
  }

  using PtyOptions = testing_support::PtyOptions;
  static ScratchDirectory* prefix_;
  static ScratchDirectory* folder_;
  static bool prepared_;
};

ScratchDirectory* ZipPackageTest::prefix_ = nullptr;
ScratchDirectory* ZipPackageTest::folder_ = nullptr;
bool ZipPackageTest::prepared_ = false;

TEST_F(ZipPackageTest, TheProgramRunsTheDialogueAndTheUnpackedHostTakesItsFinalScreen) {
  ScratchDirectory out;
  auto h = host({"--count", "1", "--timeout", "60", "--out", out.path()});
  ASSERT_TRUE(h->wait_for_line("listening "));
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_worked_example(*s));
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 0);
  EXPECT_EQ(s->rows(), testing_support::screen_of(testing_support::worked_example_final_rows()));
  ASSERT_TRUE(h->wait_exit());
  EXPECT_EQ(h->exit_code(), 0);
  const std::uint32_t pid = testing_support::first_query_sender(*h);
  ASSERT_NE(pid, 0u);
  testing_support::expect_final_screen_of(out, *s, pid);
}

TEST_F(ZipPackageTest, TheReportNamesRoutinesAndLinesFromTheProgramsOwnRecords) {
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(testing_support::type_overflowing_element(*s));
  testing_support::expect_overflow_report_named_from_the_package(*s);
}

TEST_F(ZipPackageTest, TheHostNamesTheProjectsVersion) {
  auto h = host({"--version"});
  ASSERT_TRUE(h->wait_exit());
  EXPECT_EQ(h->exit_code(), 0);
  EXPECT_EQ(h->standard_output(), "sectorsum-host " SECTORSUM_VERSION "\r\n");
}

}  // namespace
