// A file of 1-byte records opened for reading, as the run-time's general file
// services offer it. Failures are left in INOUTRES like every channel
// operation's, and while INOUTRES is not 0 each operation does nothing.
#pragma once

#include <cstdint>

#include "console/short_string.h"
#include "platform/console_types.h"

namespace runtime {

struct ByteFile {
  platform::Handle handle = platform::kInvalidHandle;
};

// Opens an existing file for reading, other readers and writers allowed.
void open_byte_file(ByteFile& f, const console::ShortString& name);
// Reads up to `count` bytes; `done` tells how many came (fewer at the end of the
// file, which is no failure).
void read_bytes(ByteFile& f, void* buffer, std::uint32_t count, std::uint32_t& done);
// Reads exactly `count` bytes; fewer is the I/O result
// console::kInputEnded.
void read_whole(ByteFile& f, void* buffer, std::uint32_t count);
void seek_byte_file(ByteFile& f, std::int64_t position);
// -1 when the size cannot be had.
std::int64_t byte_file_size(ByteFile& f);
void close_byte_file(ByteFile& f);

}  // namespace runtime
