// Which host sockets have a host listening, from the kernel's table of Unix
// sockets: the real one, and a crafted one with every kind of line.
#include "platform/linux/handoff/listening_sockets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/handoff/rendezvous.h"
#include "tests/support/fake_host.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

TEST(ListeningSocketsTest, TheKernelListsTheLiveHostsAndNotTheDeadOnes) {
  testing_support::ScratchDirectory directory;
  testing_support::leave_dead_socket(directory / "host-00000010");
  testing_support::FakeHost live(directory.path(), 0x20, testing_support::claim_nothing());
  testing_support::leave_dead_socket(directory / "host-00000030");
  std::vector<std::uint32_t> handles;
  ASSERT_TRUE(platform::listening_host_handles(directory.path().c_str(), handles));
  EXPECT_EQ(handles, std::vector<std::uint32_t>{0x20});
}

TEST(ListeningSocketsTest, OnlyListeningSocketsOfTheDirectoryUnderAHostsNameCount) {
  testing_support::ScratchDirectory scratch;
  const std::string table = scratch / "unix";
  {
    std::ofstream out(table);
    out << "Num       RefCount Protocol Flags    Type St Inode Path\n"
           // listening, in the directory: counted, whatever the line order
           "0000000000000000: 00000002 00000000 00010000 0001 01 4001 /r/sectorsum/host-000000b0\n"
           "0000000000000000: 00000002 00000000 00010000 0001 01 4002 /r/sectorsum/host-0000000a\n"
           // a host still starting, under the name it binds first
           "0000000000000000: 00000002 00000000 00010000 0001 01 4003 /r/sectorsum/.host-0000000c\n"
           // connected, not listening
           "0000000000000000: 00000003 00000000 00000000 0001 03 4004 /r/sectorsum/host-000000d0\n"
           // bound, not listening
           "0000000000000000: 00000002 00000000 00000000 0001 01 4005 /r/sectorsum/host-000000e0\n"
           // elsewhere, or another name
           "0000000000000000: 00000002 00000000 00010000 0001 01 4006 /r/other/host-000000f0\n"
           "0000000000000000: 00000002 00000000 00010000 0001 01 4007 /r/sectorsum/host-0000001\n"
           "0000000000000000: 00000002 00000000 00010000 0001 01 4008 "
           "/r/sectorsum/sub/host-00000001\n"
           "0000000000000000: 00000002 00000000 00010000 0001 01 4009 @abstract\n"
           "0000000000000000: 00000002 00000000 00010000 0001 01 4010\n";
  }
  platform::set_socket_table_for_tests(table.c_str());
  std::vector<std::uint32_t> handles;
  const bool read = platform::listening_host_handles("/r/sectorsum", handles);
  platform::set_socket_table_for_tests((scratch / "missing").c_str());
  std::vector<std::uint32_t> none;
  const bool read_missing = platform::listening_host_handles("/r/sectorsum", none);
  platform::set_socket_table_for_tests(nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(handles, (std::vector<std::uint32_t>{0x0a, 0x0c, 0xb0}));
  EXPECT_FALSE(read_missing);
}

}  // namespace
