#include "platform/linux/handoff/rendezvous.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace {

constexpr char kSocketPrefix[] = "host-";
constexpr std::size_t kPrefixLength = sizeof kSocketPrefix - 1;
constexpr std::size_t kHexDigits = 8;
// The longest directory whose sockets, and the name a host binds before it
// takes its own (one character more), still fit a socket address.
constexpr std::size_t kMaxDirectoryLength =
    kRendezvousPathSize - 1 - (1 + kPrefixLength + kHexDigits + 1);

bool g_test_directory_set = false;
RendezvousPath g_test_directory;

bool formatted(RendezvousPath& out, int n) {
  // snprintf() returns the length it wanted to write, so 107 characters fit the 108-byte buffer
  // and 108 mean the text was cut.
  return n > 0 && static_cast<std::size_t>(n) < sizeof out.text;
}

bool is_socket(const char* directory, const dirent* entry) {
  if (entry->d_type == DT_SOCK) return true;
  // Some file systems leave the type unknown, and only then is lstat() needed. A symbolic link is
  // refused either way, even one that leads to a socket.
  if (entry->d_type != DT_UNKNOWN) return false;
  RendezvousPath path;
  if (!formatted(path,
                 std::snprintf(path.text, sizeof path.text, "%s/%s", directory, entry->d_name)))
    return false;
  struct stat st;
  return ::lstat(path.text, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool is_directory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool rendezvous_directory(RendezvousPath& out) {
  if (g_test_directory_set) {
    out = g_test_directory;
    return out.text[0] != '\0';
  }
  // The login session's runtime directory is the user's own from the start;
  // a directory under /tmp is whoever's creates it first.
  // Runs and hosts started with the same directory spelled otherwise (a
  // trailing slash, "//", "/.", a symbolic link) meet only through one path
  // for it, and the kernel's socket table names a socket by the path it was
  // bound to: both take the canonical one.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  char canonical[PATH_MAX];
  if (runtime && runtime[0] == '/' && ::realpath(runtime, canonical) && is_directory(canonical) &&
      std::strlen(canonical) + sizeof "/sectorsum" - 1 <= kMaxDirectoryLength)
    return formatted(out, std::snprintf(out.text, sizeof out.text, "%s/sectorsum", canonical));
  const unsigned uid = ::geteuid();
  char run_user[64];
  std::snprintf(run_user, sizeof run_user, "/run/user/%u", uid);
  if (is_directory(run_user))
    return formatted(out, std::snprintf(out.text, sizeof out.text, "%s/sectorsum", run_user));
  return formatted(out, std::snprintf(out.text, sizeof out.text, "/tmp/sectorsum-%u", uid));
}

void set_rendezvous_directory_for_tests(const char* path) {
  g_test_directory_set = path != nullptr;
  // Cleared first, so a path too long for the buffer leaves an empty one, and
  // rendezvous_directory() then returns false instead of going back to the user's directory.
  g_test_directory = RendezvousPath{};
  if (path && std::strlen(path) < sizeof g_test_directory.text)
    std::strcpy(g_test_directory.text, path);
}

bool rendezvous_directory_usable(const char* path) {
  struct stat st;
  if (::lstat(path, &st) != 0) return false;
  // Mode 0700 passes; 0710 fails, since 0710 & 077 leaves 010.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool create_rendezvous_directory(const char* path) {
  if (::mkdir(path, 0700) == 0) {
    // The umask may have taken bits the owner needs.
    ::chmod(path, 0700);
  } else if (errno != EEXIST) {
    // A path that exists already is no failure yet: the test below decides whether it can be used.
    return false;
  }
  return rendezvous_directory_usable(path);
}

bool host_socket_path(const char* directory, std::uint32_t handle, RendezvousPath& out) {
  return formatted(out, std::snprintf(out.text, sizeof out.text, "%s/%s%08x", directory,
                                      kSocketPrefix, static_cast<unsigned>(handle)));
}

bool parse_host_socket_name(const char* name, std::uint32_t& handle) {
  // Exact length and lower-case digits give each handle a single spelling, the one
  // host_socket_path() writes, so a directory cannot list a handle twice.
  if (std::strlen(name) != kPrefixLength + kHexDigits) return false;
  if (std::strncmp(name, kSocketPrefix, kPrefixLength) != 0) return false;
  std::uint32_t value = 0;
  for (std::size_t k = kPrefixLength; k < kPrefixLength + kHexDigits; ++k) {
    const char c = name[k];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    // Eight digits of four bits fill the 32-bit value exactly. For "0000002a" the last two steps
    // give 2, then 2 * 16 + 10 = 42.
    value = value << 4 | digit;
  }
  handle = value;
  return true;
}

bool list_host_sockets(const char* directory, std::vector<std::uint32_t>& handles) {
  handles.clear();
  DIR* dir = ::opendir(directory);
  if (!dir) return false;
  bool listed = true;
  // An exception must not leave this block, or the directory would stay open.
  try {
    while (const dirent* entry = ::readdir(dir)) {
      std::uint32_t handle;
      if (parse_host_socket_name(entry->d_name, handle) && is_socket(directory, entry))
        handles.push_back(handle);
    }
    // The directory keeps its entries in an order of its own.
    std::sort(handles.begin(), handles.end());
  } catch (const std::bad_alloc&) {
    listed = false;
  }
  ::closedir(dir);
  // After false the list may be partly filled and unsorted, so it must not be used.
  return listed;
}

bool starting_socket_path(const char* directory, std::uint32_t handle, RendezvousPath& out) {
  // The leading dot makes the name 14 characters instead of 13, so parse_host_socket_name() turns
  // it down and list_host_sockets() passes it over.
  return formatted(out, std::snprintf(out.text, sizeof out.text, "%s/.%s%08x", directory,
                                      kSocketPrefix, static_cast<unsigned>(handle)));
}

sockaddr_un socket_address(const RendezvousPath& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  static_assert(sizeof address.sun_path == kRendezvousPathSize);
  // Copies the whole buffer, terminator included; the assertion above keeps both sizes equal, so
  // the copy cannot overrun.
  std::memcpy(address.sun_path, path.text, sizeof address.sun_path);
  return address;
}

}  // namespace platform
