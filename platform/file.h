// Reading a file by byte offset: what the back-trace needs of the executable
// file. Every call that fails leaves its reason for last_error().
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace platform {

// Opens an existing file for reading; other readers and writers keep their
// access. kInvalidHandle when it cannot be opened.
Handle open_file_for_reading(const char* path);

// Reads up to `count` bytes at the file position; `done` is what arrived (less
// at the end of the file, which is no failure).
bool read_file(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done);

bool seek_file(Handle h, std::int64_t offset);
bool file_size(Handle h, std::int64_t& size);
bool close_file(Handle h);

}  // namespace platform
