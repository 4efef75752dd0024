#include "platform/linux/handoff/rendezvous.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace {

void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(RendezvousTest, SocketNamesAreTheHandleInEightLowerCaseHexDigits) {
  struct Case {
    const char* name;
    bool valid;
    std::uint32_t handle;
  };
  const Case cases[] = {
      {"host-0000abcd", true, 0xabcd}, {"host-ffffffff", true, 0xffffffff},
      {"host-00000000", true, 0},      {"host-0000ABCD", false, 0},
      {"host-abcd", false, 0},         {"host-0000abcd0", false, 0},
      {"xost-0000abcd", false, 0},     {"host-0000abcg", false, 0},
      {"host-0000abc", false, 0},      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t handle = 0;
    EXPECT_EQ(platform::parse_host_socket_name(c.name, handle), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(handle, c.handle) << c.name;
    }
  }
  platform::RendezvousPath path;
  ASSERT_TRUE(platform::host_socket_path("/d", 0x1234abcd, path));
  EXPECT_STREQ(path.text, "/d/host-1234abcd");
}

TEST(RendezvousTest, OnlyAPrivateDirectoryOfTheUserIsUsable) {
  testing_support::ScratchDirectory scratch;
  const std::string dir = scratch / "d";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(dir.c_str(), link.c_str()), 0);
  const std::string file = scratch / "file";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));

  EXPECT_TRUE(platform::rendezvous_directory_usable(dir.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable(link.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable(file.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable((scratch / "missing").c_str()));
  for (mode_t mode : {0710, 0750, 0701, 0703, 0777}) {
    ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
    EXPECT_FALSE(platform::rendezvous_directory_usable(dir.c_str())) << std::oct << mode;
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_FALSE(platform::rendezvous_directory_usable(dir.c_str()));
  }
}

TEST(RendezvousTest, AHostCreatesTheDirectoryPrivateWhateverTheUmask) {
  testing_support::ScratchDirectory scratch;
  const std::string dir = scratch / "new";
  const mode_t old_mask = ::umask(0);
  const bool created = platform::create_rendezvous_directory(dir.c_str());
  ::umask(old_mask);
  ASSERT_TRUE(created);
  struct stat st;
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // An existing one open to others is not made private behind the user's back.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_FALSE(platform::create_rendezvous_directory(dir.c_str()));
}

TEST(RendezvousTest, TheHostSocketsAreListedInNameOrder) {
  testing_support::ScratchDirectory scratch;
  make_socket(scratch / "host-000000b0");
  make_socket(scratch / "host-0000000a");
  make_socket(scratch / "host-00000c00");
  make_socket(scratch / "other");
  ::close(::open((scratch / "host-00000001").c_str(), O_CREAT | O_WRONLY, 0600));
  std::uint32_t handles[platform::kMaxHosts];
  const int n = platform::list_host_sockets(scratch.path().c_str(), handles, platform::kMaxHosts);
  EXPECT_EQ(std::vector<std::uint32_t>(handles, handles + (n > 0 ? n : 0)),
            (std::vector<std::uint32_t>{0x0a, 0xb0, 0xc00}));
  EXPECT_EQ(platform::list_host_sockets((scratch / "missing").c_str(), handles, 4), -1);
}

// More sockets than one listing holds: each listing is the next few in name
// order, whatever order the directory keeps its entries in.
TEST(RendezvousTest, AListingOfAFewSocketsIsTheNextFewInNameOrder) {
  testing_support::ScratchDirectory scratch;
  for (std::uint32_t h = 40; h > 0; --h) {
    platform::RendezvousPath path;
    ASSERT_TRUE(platform::host_socket_path(scratch.path().c_str(), h * 0x10, path));
    make_socket(path.text);
  }
  std::uint32_t handles[4];
  ASSERT_EQ(platform::list_host_sockets(scratch.path().c_str(), handles, 4), 4);
  EXPECT_EQ(std::vector<std::uint32_t>(handles, handles + 4),
            (std::vector<std::uint32_t>{0x10, 0x20, 0x30, 0x40}));
  ASSERT_EQ(platform::list_host_sockets(scratch.path().c_str(), handles, 4, 0x41), 4);
  EXPECT_EQ(std::vector<std::uint32_t>(handles, handles + 4),
            (std::vector<std::uint32_t>{0x50, 0x60, 0x70, 0x80}));
  ASSERT_EQ(platform::list_host_sockets(scratch.path().c_str(), handles, 4, 0x251), 3);
  EXPECT_EQ(std::vector<std::uint32_t>(handles, handles + 3),
            (std::vector<std::uint32_t>{0x260, 0x270, 0x280}));
}

}  // namespace
