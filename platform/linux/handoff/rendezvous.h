// The per-user directory where hosts listen: $XDG_RUNTIME_DIR/sectorsum where
// the login session names its runtime directory (an absolute path of a
// directory, taken in its canonical spelling), else /run/user/<uid>/sectorsum when /run/user/<uid>
// exists, /tmp/sectorsum-<uid> otherwise. Only a real directory of the user, closed to group and
// others, is used: anyone who can put a socket there could take the user's screens. Each host
// listens on a socket named for its handle, host-<8 lower-case hex digits>.
#pragma once

#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A Unix socket path cannot be longer than this, terminator included.
inline constexpr std::size_t kRendezvousPathSize = 108;

struct RendezvousPath {
  char text[kRendezvousPathSize] = {};
};

// The directory for the effective user, or the one a test put in place.
// False when the path does not fit. A runtime directory too long for its
// sockets' addresses is passed over.
bool rendezvous_directory(RendezvousPath& out);

// Tests use a private directory instead of the user's; nullptr goes back to
// the fixed rules. The program itself never calls this.
void set_rendezvous_directory_for_tests(const char* path);

// A directory (not a symbolic link) owned by the effective user with no
// permission bits for group or others.
bool rendezvous_directory_usable(const char* path);

// For hosts: creates the directory with mode 0700 when it is missing, then
// applies the same test.
bool create_rendezvous_directory(const char* path);

bool host_socket_path(const char* directory, std::uint32_t handle, RendezvousPath& out);
// The handle a socket name stands for; false for any other name.
bool parse_host_socket_name(const char* name, std::uint32_t& handle);

// How many hosts a broadcast asks at most: the ones that take the connection.
inline constexpr int kMaxHosts = 64;
// The handles of all host sockets in the directory, in ascending order (the
// order of their names); false when the directory cannot be read or the list
// cannot be held. Never throws.
bool list_host_sockets(const char* directory, std::vector<std::uint32_t>& handles);

// The name a host binds its socket to before it takes its own name: no
// broadcast and no other host's clean-up sees a socket that does not listen
// yet.
bool starting_socket_path(const char* directory, std::uint32_t handle, RendezvousPath& out);

sockaddr_un socket_address(const RendezvousPath& path);

}  // namespace platform
