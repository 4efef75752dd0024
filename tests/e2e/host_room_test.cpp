// sectorsum-host keeps every screen it claims, on a file system of its own
// that the test fills: it claims only while it holds room for a screen, and
// a screen too large for its files is kept as it came until there is room.
// The file system is a small tmpfs mounted in the test's own directory, which
// takes root; without it the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console_api.h"
#include "runtime/screen_handoff.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/host_process.h"
#include "tests/support/memory_console.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::HostProcess;
using testing_support::PtyOptions;
using testing_support::PtySession;

constexpr unsigned long kMiB = 1024 * 1024;

// A tmpfs of `size_mib` MiB mounted on a scratch directory, unmounted when
// the object goes.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(unsigned long size_mib) {
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0,
                       ("size=" + std::to_string(size_mib) + "m,mode=0700").c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const testing_support::ScratchDirectory& directory() const { return dir_; }
  const std::string& path() const { return dir_.path(); }
  bool resize(unsigned long size_mib) {
    return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT,
                   ("size=" + std::to_string(size_mib) + "m,mode=0700").c_str()) == 0;
  }

 private:
  testing_support::ScratchDirectory dir_;
  bool mounted_ = false;
};

// Writes `path` until the file system has no room left.
void fill(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(64 * 1024, 'x');
  for (std::size_t size = chunk.size(); size > 0; size /= 2) {
    while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Until `path` exists, for at most `limit`.
bool wait_for_file(const std::string& path, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!exists(path)) {
    if (Clock::now() > end) return false;
    ::usleep(20 * 1000);
  }
  return true;
}

// Until the host holds a room for its next screen in `directory`.
bool wait_for_room(const std::string& directory, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      if (const std::string name = entry.path().filename().string();
          name.starts_with(".room-") && !name.ends_with(".part"))
        return true;
    if (Clock::now() > end) return false;
    ::usleep(20 * 1000);
  }
}

std::string log_of(HostProcess& host) {
  host.wait_for_line("(the end of the log)", std::chrono::milliseconds(200));
  std::string log;
  for (const std::string& line : host.lines()) log += line + "\n";
  return log;
}

bool logged(const HostProcess& host, const std::string& part) {
  return std::any_of(host.lines().begin(), host.lines().end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::unique_ptr<PtySession> completed_run() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  options.rows = testing_support::kExerciseRows;
  options.cols = testing_support::kExerciseCols;
  auto s = std::make_unique<PtySession>(options);
  testing_support::type_worked_example(*s);
  EXPECT_TRUE(s->wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(s->exit_code(), 0);
  return s;
}

// A disk that fills after the host's last look at it: the room it holds
// keeps the next screen all the same, whole; only then does it decline, and
// it takes screens again once there is room.
TEST(HostRoomTest, ADiskThatFillsBetweenTwoRunsLosesNoClaimedScreen) {
  SmallFileSystem fs(80);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a file system of its own (needs root)";
  HostProcess host(SECTORSUM_HOST_EXE, {"--claim", "first", "--out", fs.path()});
  ASSERT_TRUE(host.wait_for_line("listening "));

  const auto first = completed_run();
  ASSERT_TRUE(wait_for_file(fs.directory() / "screen-1.info", std::chrono::seconds(10)));
  // The host has looked: it holds the room for the next screen. Then the
  // disk fills.
  ASSERT_TRUE(wait_for_room(fs.path(), std::chrono::seconds(10)));
  ASSERT_NO_FATAL_FAILURE(fill(fs.directory() / "filler"));

  const auto second = completed_run();
  ASSERT_TRUE(wait_for_file(fs.directory() / "screen-2.info", std::chrono::seconds(10)))
      << log_of(host);
  EXPECT_NE(
      file_text(fs.directory() / "screen-2.info").find("pid=" + std::to_string(second->pid())),
      std::string::npos);
  const std::string text = file_text(fs.directory() / "screen-2.txt");
  EXPECT_NE(text.find(testing_support::worked_example_final_rows()[2]), std::string::npos) << text;
  EXPECT_FALSE(exists(fs.directory() / "screen-2.cells"));
  // Now it cannot hold the room for another.
  EXPECT_TRUE(host.wait_for_line("sectorsum-host: cannot save into " + fs.path()));

  ASSERT_EQ(std::remove((fs.directory() / "filler").c_str()), 0);
  const auto third = completed_run();
  ASSERT_TRUE(wait_for_file(fs.directory() / "screen-3.info", std::chrono::seconds(10)));
  EXPECT_TRUE(host.wait_for_line("saving again into " + fs.path()));
}

// The run's side of the hand-off for a screen of `width` x `height` cells,
// from this process.
void offer_screen(int width, int height) {
  const int spare = ::dup(STDOUT_FILENO);
  platform::set_std_handle(platform::StdHandle::kOutput, spare);
  {
    testing_support::MemoryConsole console(width, height, 0x1F, platform::Coord{5, 7});
    // Every cell a letter in colours other than its neighbours', as a full
    // screen's files are largest.
    std::vector<platform::CharInfo> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = {static_cast<char16_t>(u'a' + (x + y) % 26),
                                            static_cast<std::uint16_t>(0x10 + (x + y) % 7)};
      console.screen().write_cells(row.data(), static_cast<std::uint32_t>(width),
                                   platform::Coord{0, static_cast<std::int16_t>(y)});
    }
    const char16_t text[] = u"S=12";
    console.screen().write_characters(text, 4, platform::Coord{1, 0});
    runtime::STARTCOMMUNICATIONREC = {};
    runtime::JEXOUTPUT();
  }
  runtime::release_screen_capture();
  platform::set_std_handle(platform::StdHandle::kOutput, STDOUT_FILENO);
}

// A 2000 x 2000 screen's files take about 150 MB: far more than this file
// system has. The screen is kept as it came, and its files follow once the
// file system has grown.
TEST(HostRoomTest, AScreenTooLargeForItsFilesIsKeptAsItCameUntilThereIsRoom) {
  constexpr int kSide = 2000;
  SmallFileSystem fs(100);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a file system of its own (needs root)";
  HostProcess host(SECTORSUM_HOST_EXE, {"--claim", "first", "--out", fs.path()});
  ASSERT_TRUE(host.wait_for_line("listening "));

  offer_screen(kSide, kSide);
  const std::string cells = fs.directory() / "screen-1.cells";
  ASSERT_TRUE(host.wait_for_line("screen 1 from=" + std::to_string(::getpid()) + " saved " + cells,
                                 std::chrono::seconds(30)))
      << [&] {
           std::string log;
           for (const std::string& line : host.lines()) log += line + "\n";
           return log;
         }();
  EXPECT_TRUE(logged(host, "its files follow when there is room"));
  const std::string kept = file_text(cells);
  ASSERT_EQ(kept.size(), 28 + 4ul * kSide * kSide);
  EXPECT_EQ(static_cast<unsigned char>(kept[8]) | static_cast<unsigned char>(kept[9]) << 8, kSide);
  EXPECT_EQ(static_cast<unsigned char>(kept[12]) | static_cast<unsigned char>(kept[13]) << 8,
            kSide);
  // "aS=12f": the cell at (1, 0) holds the S.
  EXPECT_EQ(kept[28 + 4], 'S');
  EXPECT_FALSE(exists(fs.directory() / "screen-1.info"));

  ASSERT_TRUE(fs.resize(400));
  ASSERT_TRUE(wait_for_file(fs.directory() / "screen-1.info", std::chrono::seconds(60)));
  const std::string info = file_text(fs.directory() / "screen-1.info");
  EXPECT_NE(info.find("width=2000\nheight=2000\n"), std::string::npos) << info;
  EXPECT_TRUE(host.wait_for_line("screen files written " + fs.directory() / "screen-1"));
  EXPECT_FALSE(exists(cells));
  EXPECT_EQ(file_text(fs.directory() / "screen-1.txt").substr(0, 6), "aS=12f");
}

}  // namespace
