#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

Handle open_file_for_reading(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidHandle : static_cast<Handle>(fd);
}

bool read_file(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
  // A read may come back short before the end of the file; only a read that
  // returns nothing is the end.
  done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(static_cast<int>(h), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool seek_file(Handle h, std::int64_t offset) {
  return ::lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) != -1;
}

bool file_size(Handle h, std::int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0) return false;
  size = static_cast<std::int64_t>(st.st_size);
  return true;
}

bool close_file(Handle h) {
  return ::close(static_cast<int>(h)) == 0;
}

}  // namespace platform
