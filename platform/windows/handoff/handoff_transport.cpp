// The hand-off by window messages: the queries are broadcast to the top-level
// application windows, and a host that claims one writes its identifier and
// window handle into the program's start record itself (WriteProcessMemory)
// before it answers. The delivery is a message sent to that window, which
// reads the records out of the program before it returns; they stay valid
// for that time. A hung host holds the delivery for at most
// kDeliveryLimitMs; the broadcasts wait for each window as the system does.
#include "platform/handoff_transport.h"

#include <windows.h>

namespace platform {

static_assert(kBroadcastApplications == BSM_APPLICATIONS);
static_assert(kQueryDeny == BROADCAST_QUERY_DENY);

// The host writes the record; nothing is stored here.
long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, void*) {
  DWORD heard_by = *recipients;
  const long result = BroadcastSystemMessageA(BSF_QUERY, &heard_by, message, first, second);
  *recipients = heard_by;
  return result;
}

// The records are read where the second parameter points, not sent along.
std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart*, int) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)), message,
                           first, second, SMTO_NORMAL, kDeliveryLimitMs, &result))
    return 0;
  return static_cast<std::uint32_t>(result);
}

}  // namespace platform
