#include "platform/reserved_room.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool allocate_file(const std::string& path, std::uint64_t bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Allocates the blocks themselves, and not a sparse size: a file system
  // that cannot allocate ahead has them written by the C library instead.
  int failure = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  error = path + ": " + std::strerror(failure);
  ::unlink(path.c_str());
  return false;
}

bool may_write_file_of(std::uint64_t bytes, std::string& error) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= bytes)
    return true;
  error = "a file-size limit of " + std::to_string(limit.rlim_cur) + " bytes";
  return false;
}

}  // namespace platform
