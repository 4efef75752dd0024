// A run reads the kernel's table of Unix sockets to tell which hosts listen.
// Other users' programs name their sockets as they like, spaces, newlines of
// their own and all: whatever the table holds, the scan ends with handles
// that a line of the table names as a listening socket of the directory,
// under a host's name or the one a host binds first, in ascending order.
// Never a crash, a read past the text or a handle no line names.
//
// The input is taken both as a table of its own and as edits to a valid one,
// so that the fuzzer reaches lines that are nearly a host's.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/handoff/listening_sockets.h"
#include "tests/fuzz/byte_edits.h"

namespace {

constexpr char kDirectory[] = "/run/user/1000/sectorsum";

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

std::string socket_name(std::uint32_t handle, const char* prefix) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%08x", prefix, static_cast<unsigned>(handle));
  return name;
}

void try_table(const std::string& table) {
  std::vector<std::uint32_t> handles;
  check(platform::listening_host_handles_in(table, kDirectory, handles), "the scan gave up");
  check(std::is_sorted(handles.begin(), handles.end()), "handles out of order");
  const std::string directory = std::string(kDirectory) + "/";
  for (const std::uint32_t h : handles) {
    // The path ends its line: the handle's name, then a newline or the end.
    bool named = false;
    for (const char* prefix : {"host-", ".host-"}) {
      const std::string path = directory + socket_name(h, prefix);
      for (std::size_t at = table.find(path); at != std::string::npos && !named;
           at = table.find(path, at + 1)) {
        const std::size_t end = at + path.size();
        named = end == table.size() || table[end] == '\n';
      }
    }
    check(named, "a handle that no line names");
  }
}

const std::string& valid_table() {
  static const std::string table =
      "Num       RefCount Protocol Flags    Type St Inode Path\n"
      "0000000000000000: 00000002 00000000 00010000 0001 01 4001 "
      "/run/user/1000/sectorsum/host-000000b0\n"
      "0000000000000000: 00000002 00000000 00010000 0001 01 4003 "
      "/run/user/1000/sectorsum/.host-0000000c\n"
      "0000000000000000: 00000003 00000000 00000000 0001 03 4004 "
      "/run/user/1000/sectorsum/host-000000d0\n"
      "0000000000000000: 00000002 00000000 00010000 0001 01 4009 @abstract\n"
      "0000000000000000: 00000002 00000000 00010000 0005 01 4010\n";
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool base_found = [] {
    std::vector<std::uint32_t> handles;
    return platform::listening_host_handles_in(valid_table(), kDirectory, handles) &&
           handles == std::vector<std::uint32_t>{0x0c, 0xb0};
  }();
  check(base_found, "the valid table's hosts are not found");
  try_table(std::string(reinterpret_cast<const char*>(data), size));
  try_table(fuzzing::edited(valid_table(), data, size));
  return 0;
}
