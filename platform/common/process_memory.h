// Reading and writing the process's own memory through the kernel, as a
// debugger would: an address that is not mapped, or not accessible that way,
// makes the call fail instead of faulting. Safe inside a signal handler (only
// system calls, nothing allocated).
#pragma once

#include <cstddef>

namespace platform {

// Copies up to `count` bytes from `address` into `buffer` and returns how many
// leading bytes could be read; fewer than `count` when the range runs into
// memory that cannot be read.
std::size_t read_own_memory(const void* address, void* buffer, std::size_t count);

// Stores `count` bytes at `address`; false when they cannot all be written (not
// mapped, or not writable). A range that stays within one page is written
// whole or not at all.
bool write_own_memory(void* address, const void* data, std::size_t count);

}  // namespace platform
