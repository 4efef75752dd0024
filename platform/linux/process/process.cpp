#include "platform/process.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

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

namespace {

// The path execve() was given, when it still names the file: absolute, or
// relative to the working directory, which nothing has changed yet. A
// descriptor's name (fexecve) is gone once the descriptor is closed.
std::string path_started_by() {
  const char* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (given == nullptr || *given == '\0') return {};
  std::string_view path(given);
  if (path.starts_with("/dev/fd/") || path.starts_with("/proc/")) return {};
  if (path.front() == '/') return std::string(path);
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return {};
  while (path.starts_with("./")) path.remove_prefix(2);
  std::string full(directory);
  if (full.back() != '/') full += '/';
  return full.append(path);
}

}  // namespace

// Reading the kernel's link /proc/self/exe was measured as the costliest
// system call before the first prompt, so it is read only when the path the
// program was started by does not serve.
std::string module_file_name() {
  std::string path = path_started_by();
  if (!path.empty()) return path;
  char link[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) return {};
  return std::string(link, static_cast<std::size_t>(n));
}

void exit_process(std::uint32_t code) {
  run_exit_hooks();
  _exit(static_cast<int>(code & 0xFF));
}

}  // namespace platform
