/*
 * Exercises the functions that choose, create and vet the directory where hosts keep their
 * sockets, and those that build, parse and list the socket names in it. The tests work on real
 * directories, links and sockets inside a scratch directory. Two of them change state of the whole
 * process, the umask and XDG_RUNTIME_DIR, and set it again after use.
 */
#include "platform/linux/handoff/rendezvous.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/unix_socket.h"

namespace {

// A socket with no host behind it is enough, since the listing goes by an entry's name and file
// type.
void make_socket(const std::string& path) {
  testing_support::leave_dead_socket(path);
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
    // For a refused name the handle is not compared, so its value after a failure is left open.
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
  // The link leads to a directory that is itself usable, so its refusal below shows that the link
  // is judged and not its target.
  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(dir.c_str(), link.c_str()), 0);
  const std::string file = scratch / "file";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));

  EXPECT_TRUE(platform::rendezvous_directory_usable(dir.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable(link.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable(file.c_str()));
  EXPECT_FALSE(platform::rendezvous_directory_usable((scratch / "missing").c_str()));
  // Each mode gives the group or others at least one bit; 0710 and 0701 grant no more than search
  // permission, and that is already too much.
  for (mode_t mode : {0710, 0750, 0701, 0703, 0777}) {
    ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
    EXPECT_FALSE(platform::rendezvous_directory_usable(dir.c_str())) << std::oct << mode;
  }
  // Private again, so that the owner is the only ground left for the refusal below.
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  // Giving a directory away takes root, so other users skip this part. A group of -1 leaves the
  // group as it is.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_FALSE(platform::rendezvous_directory_usable(dir.c_str()));
  }
}

TEST(RendezvousTest, AHostCreatesTheDirectoryPrivateWhateverTheUmask) {
  testing_support::ScratchDirectory scratch;
  const std::string dir = scratch / "new";
  // With a umask of 0 nothing is masked off, so the 0700 found below must come from the mode the
  // function itself sets. The old mask returns before the first assertion that could leave the
  // test.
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

// Whatever order the directory keeps its entries in, and however many there
// are, one listing holds them all in name order.
TEST(RendezvousTest, TheHostSocketsAreListedInNameOrder) {
  testing_support::ScratchDirectory scratch;
  make_socket(scratch / "host-000000b0");
  make_socket(scratch / "host-0000000a");
  make_socket(scratch / "host-00000c00");
  make_socket(scratch / "other");
  make_socket(scratch / ".host-00000002");  // a host still starting
  ::close(::open((scratch / "host-00000001").c_str(), O_CREAT | O_WRONLY, 0600));
  // The names were made in the order b0, 0a, c00, so creation order cannot pass for name order.
  // Left out are "other", the name with a leading dot, and the regular file, whose name alone
  // would fit.
  std::vector<std::uint32_t> handles;
  ASSERT_TRUE(platform::list_host_sockets(scratch.path().c_str(), handles));
  EXPECT_EQ(handles, (std::vector<std::uint32_t>{0x0a, 0xb0, 0xc00}));

  // Counts down, so the sockets are made in reverse name order. The handles run from 0x1000 to
  // 0x12C000, all above the three already there, which puts 0x1000 at index 3.
  for (std::uint32_t h = 300; h > 0; --h) {
    platform::RendezvousPath path;
    ASSERT_TRUE(platform::host_socket_path(scratch.path().c_str(), h * 0x1000, path));
    make_socket(path.text);
  }
  // `handles` still holds the first listing. A size of 303 rather than 306 shows that a listing
  // replaces the old contents.
  ASSERT_TRUE(platform::list_host_sockets(scratch.path().c_str(), handles));
  ASSERT_EQ(handles.size(), 303u);
  EXPECT_TRUE(std::is_sorted(handles.begin(), handles.end()));
  EXPECT_EQ(handles[3], 0x1000u);
  EXPECT_EQ(handles.back(), 300u * 0x1000);
  EXPECT_FALSE(platform::list_host_sockets((scratch / "missing").c_str(), handles));
}

// The login session's runtime directory where it names one; the fixed rules
// where it names none, or something that cannot be one.
TEST(RendezvousTest, TheDirectoryFollowsTheSessionsRuntimeDirectory) {
  testing_support::ScratchDirectory scratch;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the pointer from getenv. A variable that was
  // unset ends up empty, which the table shows gives the same directory.
  const std::string saved = before ? before : "";
  const std::string file = scratch / "file";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  // The longest whose sockets' addresses still fit (107 characters for
  // "<dir>/sectorsum/.host-12345678"), and one character more.
  const std::string longest = scratch / std::string(82 - scratch.path().size() - 1, 'y');
  // The longest path has 82 characters, and "/sectorsum/.host-12345678" adds 25 to make 107. This
  // one would make 108. It exists all the same, so only its length can cause the fallback.
  const std::string too_long = longest + "y";
  ASSERT_EQ(::mkdir(longest.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(too_long.c_str(), 0700), 0);
  // Which of the two fallbacks applies depends on the machine, so a single run covers just one of
  // them.
  const std::string fallback =
      ::access(("/run/user/" + std::to_string(::geteuid())).c_str(), F_OK) == 0
          ? "/run/user/" + std::to_string(::geteuid()) + "/sectorsum"
          : "/tmp/sectorsum-" + std::to_string(::geteuid());
  struct Case {
    const char* name;
    // nullopt removes the variable, which is a different case from setting it to an empty string.
    std::optional<std::string> value;
    std::string directory;
  };
  // Spelled otherwise, the same directory gives the same path: runs and hosts
  // meet whatever the spelling each was started with.
  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(scratch.path().c_str(), link.c_str()), 0);
  std::string doubled = scratch.path();
  // Doubles the slash before the last component, as in /a/b becoming /a//b.
  doubled.insert(doubled.rfind('/'), "/");
  // Links are resolved in the result, so the expected paths rely on scratch.path() holding none
  // itself. The "sectorsum" directory is never made here; only its path is asked for.
  const Case cases[] = {
      {"a runtime directory", scratch.path(), scratch / "sectorsum"},
      {"with a trailing slash", scratch.path() + "/", scratch / "sectorsum"},
      {"with a doubled slash", doubled, scratch / "sectorsum"},
      {"with a closing /.", scratch.path() + "/.", scratch / "sectorsum"},
      {"through a symbolic link", link, scratch / "sectorsum"},
      {"unset", std::nullopt, fallback},
      {"empty", "", fallback},
      {"relative", "run/user", fallback},
      {"missing", scratch / "missing", fallback},
      {"a file", file, fallback},
      {"as long as a socket allows", longest, longest + "/sectorsum"},
      {"too long for a socket", too_long, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.value) {
      ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    platform::RendezvousPath directory;
    ASSERT_TRUE(platform::rendezvous_directory(directory));
    EXPECT_EQ(directory.text, c.directory);
  }
  ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
}  // namespace
