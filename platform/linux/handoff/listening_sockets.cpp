/*
 * Finds the hosts that listen in a directory from the kernel's table of Unix sockets, without
 * connecting to one. The table is read whole, its heading skipped, and each further line either
 * yields a handle or is passed over. False means that the table could not be read or memory ran
 * out; `handles` is then empty, and broadcast_query() lists the directory instead.
 */
#include "platform/linux/handoff/listening_sockets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/linux/handoff/rendezvous.h"

namespace platform {
namespace {

// A socket that accept()s (__SO_ACCEPTCON), not yet connected to anything.
constexpr unsigned kAcceptsConnections = 0x10000;
constexpr unsigned kUnconnected = 1;

constexpr char kKernelTable[] = "/proc/net/unix";
std::string g_test_table;

// Reads until the kernel reports the end, since a file under /proc does not tell its size
// beforehand. After a failed read `text` may hold a part, so only a true return makes it usable.
bool read_whole(const char* path, std::string& text) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  bool done = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      done = n == 0;
      break;
    }
  }
  ::close(fd);
  return done;
}

// The handle of a listening socket's line whose path lies in `directory`
// (given with its closing "/").
bool handle_of_line(const std::string& line, const std::string& directory, std::uint32_t& handle) {
  // Skipped fields and %n do not count, so a full match gives 3; path_at stays 0 if the line ends
  // before the path's place. Flags 00010000 with state 01 pass the test below, flags 00000000 do
  // not.
  unsigned flags = 0;
  unsigned type = 0;
  unsigned state = 0;
  int path_at = 0;
  if (std::sscanf(line.c_str(), "%*s %*x %*x %x %x %x %*u %n", &flags, &type, &state, &path_at) !=
          3 ||
      path_at <= 0)
    return false;
  if ((flags & kAcceptsConnections) == 0 || state != kUnconnected) return false;
  const std::size_t start = static_cast<std::size_t>(path_at);
  if (line.compare(start, directory.size(), directory) != 0) return false;
  const std::string name = line.substr(start + directory.size());
  // The kernel writes no NUL into a path: a name cut short by one is not the
  // line's.
  if (name.find('\0') != std::string::npos) return false;
  // The kernel goes on listing a socket under the name it was bound to, even after a rename like
  // the one in listen_on(). A name with a leading dot therefore counts too, with the handle read
  // after the dot.
  return parse_host_socket_name(name.c_str(), handle) ||
         (name[0] == '.' && parse_host_socket_name(name.c_str() + 1, handle));
}

}  // namespace

bool listening_host_handles_in(const std::string& table, const char* directory,
                               std::vector<std::uint32_t>& handles) {
  handles.clear();
  try {
    const std::string prefix = std::string(directory) + "/";
    std::size_t at = table.find('\n');  // after the heading
    while (at != std::string::npos && at + 1 < table.size()) {
      // `at` is the newline before the line: with newlines at 1 and 4, the line is the 2
      // characters from 2. A last line without a newline gives npos, which substr() cuts to the
      // rest and which ends the loop.
      const std::size_t end = table.find('\n', at + 1);
      std::uint32_t handle;
      if (handle_of_line(table.substr(at + 1, end - at - 1), prefix, handle))
        handles.push_back(handle);
      at = end;
    }
    std::sort(handles.begin(), handles.end());
    return true;
  } catch (const std::bad_alloc&) {
    handles.clear();
    return false;
  }
}

bool listening_host_handles(const char* directory, std::vector<std::uint32_t>& handles) {
  handles.clear();
  try {
    std::string table;
    if (!read_whole(g_test_table.empty() ? kKernelTable : g_test_table.c_str(), table))
      return false;
    return listening_host_handles_in(table, directory, handles);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void set_socket_table_for_tests(const char* path) {
  g_test_table = path ? path : "";
}

}  // namespace platform
