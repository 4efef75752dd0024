// The rooms a host holds for the screens it claims: one for each screen
// promised to a claim and one more, each allocated to the largest screen's
// size, given back when the host goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/screen_files.h"
#include "host/screen_rooms.h"
#include "tests/support/scratch_directory.h"

namespace {

// The rooms' files in `directory`: their count, each checked for its size.
int rooms_in(const testing_support::ScratchDirectory& directory, unsigned host_pid) {
  int count = 0;
  for (int k = 1; k <= 16; ++k) {
    struct stat st;
    const std::string path =
        directory / (".room-" + std::to_string(host_pid) + "-" + std::to_string(k));
    if (::stat(path.c_str(), &st) != 0) continue;
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), host::kScreenRoomBytes) << path;
    // Allocated, not a sparse size.
    EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, host::kScreenRoomBytes) << path;
    ++count;
  }
  return count;
}

TEST(ScreenRooms, EachPromiseHasARoomTopUpHoldsOneMoreAndAScreenUsesOne) {
  testing_support::ScratchDirectory directory;
  constexpr unsigned kHost = 4242;
  {
    host::ScreenRooms rooms(directory.path(), kHost);
    std::string error;
    ASSERT_TRUE(rooms.top_up(error)) << error;
    EXPECT_EQ(rooms_in(directory, kHost), 1);
    ASSERT_TRUE(rooms.promise(error)) << error;
    EXPECT_EQ(rooms_in(directory, kHost), 1);  // the one held ahead
    ASSERT_TRUE(rooms.promise(error)) << error;
    EXPECT_EQ(rooms_in(directory, kHost), 2);

    const std::string room = rooms.use_room();
    ASSERT_FALSE(room.empty());
    EXPECT_EQ(::unlink(room.c_str()), 0);  // as a screen written over it takes it
    EXPECT_EQ(rooms_in(directory, kHost), 1);
    // One promise is left: its room and one ahead.
    ASSERT_TRUE(rooms.top_up(error)) << error;
    EXPECT_EQ(rooms_in(directory, kHost), 2);
  }
  EXPECT_EQ(rooms_in(directory, kHost), 0);
}

// Beyond kMaxRooms screens awaited at once a claim is declined, with the
// reason.
TEST(ScreenRooms, NoMoreScreensAreAwaitedAtOnceThanItKeepsRoomFor) {
  testing_support::ScratchDirectory directory;
  host::ScreenRooms rooms(directory.path(), 4343);
  std::string error;
  for (std::size_t k = 0; k < host::ScreenRooms::kMaxRooms; ++k)
    ASSERT_TRUE(rooms.promise(error)) << k << ": " << error;
  EXPECT_FALSE(rooms.promise(error));
  EXPECT_NE(error.find("as many screens awaited"), std::string::npos) << error;
  EXPECT_EQ(rooms_in(directory, 4343), static_cast<int>(host::ScreenRooms::kMaxRooms));
}

}  // namespace
