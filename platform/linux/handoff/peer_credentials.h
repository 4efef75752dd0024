// Who is at the other end of a connected Unix socket, as the kernel tells it
// (SO_PEERCRED). Both ends of the hand-off drop a peer of another user.
#pragma once

#include <cstdint>

namespace platform {

// True when the peer runs as the effective user of this process.
bool peer_is_own_user(int fd);
// The peer's process id, 0 when the kernel does not say.
std::uint32_t peer_process_id(int fd);

}  // namespace platform
