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

namespace {

// Set from the console's control thread; the hand-off's thread reads it.
volatile LONG g_waits_ended = 0;

// The console's own handler would end the process with the exit code of an
// interrupt. A broadcast or delivery under way runs to its end; what is left
// of the hand-off is skipped.
BOOL WINAPI on_console_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  end_host_waits();
  return TRUE;
}

bool interrupted() {
  return InterlockedCompareExchange(&g_waits_ended, 0, 0) != 0;
}

}  // namespace

void hand_off_begins() {
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

void end_host_waits() {
  InterlockedExchange(&g_waits_ended, 1);
}

// The host writes the record; nothing is stored here.
long broadcast_query(std::uint32_t* recipients, std::uint32_t message, std::uint32_t first,
                     std::uint32_t second, void*) {
  if (interrupted()) return 1;
  DWORD heard_by = *recipients;
  const long result = BroadcastSystemMessageA(BSF_QUERY, &heard_by, message, first, second);
  *recipients = heard_by;
  return result;
}

// The records are read where the second parameter points, not sent along.
std::uint32_t send_host_message(std::uint32_t handle, std::uint32_t message, std::uint32_t first,
                                std::uint32_t second, const MessagePart*, int) {
  DWORD_PTR result = 0;
  if (interrupted()) return 0;
  if (!SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)), message,
                           first, second, SMTO_NORMAL, kDeliveryLimitMs, &result))
    return 0;
  return static_cast<std::uint32_t>(result);
}

}  // namespace platform
