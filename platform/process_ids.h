// The numbers the operating system gives the running process and thread.
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t current_process_id();
// The kernel's id of the calling thread; the main thread's equals the process id.
std::uint32_t current_thread_id();

}  // namespace platform
