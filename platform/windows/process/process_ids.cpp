/*
 * Passes on the Win32 ids of the calling process and thread.
 */
#include "platform/process_ids.h"

#include <windows.h>

namespace platform {

std::uint32_t current_process_id() {
  return GetCurrentProcessId();
}

std::uint32_t current_thread_id() {
  return GetCurrentThreadId();
}

}  // namespace platform
