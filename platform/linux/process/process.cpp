#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/linux/process/write_all.h"

namespace platform {

bool is_character_device(Handle h) {
  struct stat st;
  if (h < 0 || fstat(static_cast<int>(h), &st) != 0) return false;
  return S_ISCHR(st.st_mode);
}

bool write_file(Handle h, const void* data, std::uint32_t count, std::uint32_t* written) {
  std::size_t done = 0;
  const bool ok = write_all(static_cast<int>(h), data, count, &done);
  if (written) *written = static_cast<std::uint32_t>(done);
  return ok;
}

bool read_handle(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
  ssize_t n;
  do {
    n = ::read(static_cast<int>(h), buffer, count);
  } while (n < 0 && errno == EINTR);
  done = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  return n >= 0;
}

int last_error() {
  return errno;
}

std::string module_file_name() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

void exit_process(std::uint32_t code) {
  run_exit_hooks();
  _exit(static_cast<int>(code & 0xFF));
}

}  // namespace platform
