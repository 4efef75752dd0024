// The capture of the console screen buffer for a host, on the in-memory
// console. The capture closes the handle it read from, so the standard output
// handle is a spare descriptor here, never the test's own descriptor 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/console_api.h"
#include "platform/linux/console/console_attachment.h"
#include "runtime/screen_handoff.h"
#include "tests/support/memory_console.h"

namespace {

using platform::CharInfo;
using platform::Coord;
using runtime::CONSOLEINFOREC;

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spare_output_ = ::dup(STDOUT_FILENO);
    ASSERT_GT(spare_output_, STDERR_FILENO);
    platform::set_std_handle(platform::StdHandle::kOutput, spare_output_);
    CONSOLEINFOREC = {};
  }
  void TearDown() override {
    console_.reset();
    runtime::release_screen_capture();
    platform::set_std_handle(platform::StdHandle::kOutput, STDOUT_FILENO);
    if (is_open(spare_output_)) ::close(spare_output_);
  }

  // A 20x5 buffer whose window shows only part of it, with text in three
  // attributes and the cursor away from the origin.
  testing_support::MemoryConsole& make_console() {
    console_ = std::make_unique<testing_support::MemoryConsole>(20, 5, 0x1E, Coord{7, 3});
    platform::ScreenBuffer& s = console_->screen();
    s.set_window({0, 1, 9, 3});
    const char16_t top[] = u"Summa: 42";
    s.write_characters(top, 9, Coord{0, 0});
    const char16_t bottom[] = u"\u0416end";
    s.write_characters(bottom, 4, Coord{16, 4});
    s.fill_attribute(0x1C, 3, Coord{2, 2});  // red on blue
    return *console_;
  }

  void expect_cells_of(const platform::ScreenBuffer& s) {
    const CharInfo* cells = runtime::captured_cells();
    for (int y = 0; y < s.size().y; ++y)
      for (int x = 0; x < s.size().x; ++x)
        ASSERT_EQ(cells[y * s.size().x + x], s.at(x, y)) << "cell " << x << "," << y;
  }

  int spare_output_ = -1;
  std::unique_ptr<testing_support::MemoryConsole> console_;
};

TEST_F(ScreenCaptureTest, TakesTheWholeBufferWithCursorSizeAndAttribute) {
  auto& console = make_console();
  ASSERT_TRUE(runtime::GETCONSOLETEXT());

  EXPECT_EQ(CONSOLEINFOREC.CURSORSAVEX, 7u);
  EXPECT_EQ(CONSOLEINFOREC.CURSORSAVEY, 3u);
  EXPECT_EQ(CONSOLEINFOREC.SCREENWIDTH, 20u);  // the buffer's, not the window's 10
  EXPECT_EQ(CONSOLEINFOREC.SCREENHEIGHT, 5u);
  EXPECT_EQ(CONSOLEINFOREC.ATTRIBUTES, 0x1E);
  EXPECT_EQ(CONSOLEINFOREC.PADDING, 0);
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 2 * 20 * 5);
  EXPECT_EQ(
      CONSOLEINFOREC.TEKSTAS,
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(runtime::captured_cells())));
  expect_cells_of(console.screen());
  EXPECT_EQ(runtime::captured_cells()[4 * 20 + 16].character, u'\u0416');
  EXPECT_EQ(runtime::captured_cells()[2 * 20 + 3].attributes, 0x1C);
  // The capture ends by closing the handle it read, the standard output's.
  EXPECT_FALSE(is_open(spare_output_));
}

TEST_F(ScreenCaptureTest, TheCellsAreFourBytesEachUnitThenAttribute) {
  make_console();
  ASSERT_TRUE(runtime::GETCONSOLETEXT());
  std::uint8_t first_cell[4];
  std::memcpy(first_cell, runtime::captured_cells(), sizeof first_cell);
  const std::uint8_t expected[4] = {'S', 0, 0x1E, 0};
  EXPECT_EQ(std::memcmp(first_cell, expected, 4), 0);
}

TEST_F(ScreenCaptureTest, WithTheStandardOutputRedirectedItGoesThroughTheConsoleDevice) {
  auto& console = make_console();
  platform::attach_console(&console.console(), {true, false, true});
  ASSERT_TRUE(runtime::GETCONSOLETEXT());
  EXPECT_EQ(CONSOLEINFOREC.SCREENWIDTH, 20u);
  EXPECT_EQ(CONSOLEINFOREC.CURSORSAVEY, 3u);
  expect_cells_of(console.screen());
  // The device handle was closed, not the redirected output.
  EXPECT_TRUE(is_open(spare_output_));
}

TEST_F(ScreenCaptureTest, WithoutAConsoleThereIsNothingToTake) {
  EXPECT_FALSE(runtime::GETCONSOLETEXT());
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
  EXPECT_EQ(CONSOLEINFOREC.SCREENWIDTH, 0u);
  EXPECT_TRUE(is_open(spare_output_));
}

TEST_F(ScreenCaptureTest, ReleasingTheCaptureLeavesTheRecordNamingNoCells) {
  make_console();
  ASSERT_TRUE(runtime::GETCONSOLETEXT());
  runtime::release_screen_capture();
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 0);
  EXPECT_EQ(
      CONSOLEINFOREC.TEKSTAS,
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(runtime::captured_cells())));
}

}  // namespace
