// The hand-off by window messages is not made on Windows yet: no host is ever
// found, so the offer costs nothing and shows nothing, and no delivery is
// sent. (The broadcasts and the delivery by SendMessageA come with the Windows
// host.)
#include "platform/host_messages.h"

namespace platform {

long broadcast_query(std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t, HostClaim*) {
  return 1;
}

std::uint32_t send_host_message(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                const MessagePart*, int) {
  return 0;
}

bool peer_is_own_user(int) {
  return false;
}

}  // namespace platform
