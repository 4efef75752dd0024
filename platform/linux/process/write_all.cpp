/*
 * One loop calls write() on what is left, and each way out of it passes the single store of the
 * byte count.
 */
#include "platform/linux/process/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool write_all(int fd, const void* data, std::size_t size, std::size_t* written) {
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (done < size) {
    // After 3 of 10 bytes, the next call offers the 7 from offset 3.
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
        ok = false;
        break;
      }
    } else if (errno != EINTR) {
      ok = false;
      break;
    }
  }
  if (written) *written = done;
  return ok;
}

}  // namespace platform
