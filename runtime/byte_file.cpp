/*
 * Reads a file through the platform layer, with INOUTRES as the shared error state. A failure sets
 * it, and opening, reading, seeking and asking the size then do nothing until it is 0 again, so a
 * caller can run several steps and check once. Closing ignores it, so the handle is released after
 * a failure too.
 */
#include "runtime/byte_file.h"

#include <cstring>

#include "console/io_result.h"
#include "platform/file.h"

namespace runtime {
namespace {

bool usable(const ByteFile& f) {
  // Tested first, so that kNotOpen does not replace the result of an earlier failure.
  if (console::INOUTRES != 0) return false;
  if (f.handle == platform::kInvalidHandle) {
    console::INOUTRES = console::kNotOpen;
    return false;
  }
  return true;
}

}  // namespace

void open_byte_file(ByteFile& f, const console::ShortString& name) {
  if (console::INOUTRES != 0) return;
  // The extra byte leaves room for the terminating zero when the name fills chars.
  char path[sizeof name.chars + 1];
  std::memcpy(path, name.chars, name.length);
  path[name.length] = '\0';
  f.handle = platform::open_file_for_reading(path);
  if (f.handle == platform::kInvalidHandle) console::ERRNO2INOUTRES();
}

void read_bytes(ByteFile& f, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (!usable(f)) return;
  if (!platform::read_file(f.handle, buffer, count, done)) console::ERRNO2INOUTRES();
}

void read_whole(ByteFile& f, void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  read_bytes(f, buffer, count, done);
  // A failed read keeps its own result; only a read that succeeded but came back short, 3 bytes of
  // 8 say, becomes kInputEnded.
  if (console::INOUTRES == 0 && done != count) console::INOUTRES = console::kInputEnded;
}

void seek_byte_file(ByteFile& f, std::int64_t position) {
  if (!usable(f)) return;
  if (!platform::seek_file(f.handle, position)) console::ERRNO2INOUTRES();
}

std::int64_t byte_file_size(ByteFile& f) {
  std::int64_t size = -1;
  if (!usable(f)) return -1;
  if (!platform::file_size(f.handle, size)) {
    console::ERRNO2INOUTRES();
    return -1;
  }
  return size;
}

// A failed close is not reported: the file was only read, and a result left
// pending here would silence the report that follows the finalisations.
void close_byte_file(ByteFile& f) {
  if (f.handle == platform::kInvalidHandle) return;
  platform::close_file(f.handle);
  // Makes a second close do nothing and a later read report kNotOpen.
  f.handle = platform::kInvalidHandle;
}

}  // namespace runtime
