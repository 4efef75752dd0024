// pthread_getattr_np() finds the main thread's stack in /proc/self/maps,
// read with stdio and sscanf: those alone bring more of the C library into
// memory than the rest of the program touches before its first prompt. The
// same lines are read here with read() and parsed by hand.
#include "platform/linux/faults/main_stack.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" void* __libc_stack_end;

namespace platform {
namespace {

// The lines of a file, read in blocks without stdio.
class LineReader {
 public:
  explicit LineReader(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
  ~LineReader() {
    if (fd_ >= 0) close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its line feed, or nullptr at the end. A line
  // longer than the buffer comes in pieces; only the first is a line start.
  const char* next(bool& line_start) {
    for (;;) {
      if (char* lf = static_cast<char*>(std::memchr(buf_ + begin_, '\n', end_ - begin_))) {
        *lf = '\0';
        const char* line = buf_ + begin_;
        begin_ = static_cast<std::size_t>(lf - buf_) + 1;
        line_start = !in_long_line_;
        in_long_line_ = false;
        return line;
      }
      if (begin_ == 0 && end_ == sizeof buf_ - 1) {
        // A piece of a long line: the part before the buffer's end.
        buf_[end_] = '\0';
        line_start = !in_long_line_;
        in_long_line_ = true;
        begin_ = end_ = 0;
        return buf_;
      }
      std::memmove(buf_, buf_ + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      if (fd_ < 0) return nullptr;
      ssize_t n;
      do {
        n = read(fd_, buf_ + end_, sizeof buf_ - 1 - end_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return nullptr;
      end_ += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  char buf_[1024];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool in_long_line_ = false;
};

// Reads a hexadecimal number at `p`; false when there is none.
bool parse_hex(const char*& p, std::uintptr_t& value) {
  const char* start = p;
  value = 0;
  for (;; ++p) {
    const char c = *p;
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      break;
    value = value * 16 + digit;
  }
  return p != start;
}

// The address range at the start of a line of /proc/self/maps.
bool parse_range(const char* line, std::uintptr_t& from, std::uintptr_t& to) {
  return parse_hex(line, from) && *line++ == '-' && parse_hex(line, to);
}

}  // namespace

StackRegion main_thread_stack() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return {};
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto end = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  const std::uintptr_t top = (end & ~(page - 1)) + page;

  LineReader maps("/proc/self/maps");
  std::uintptr_t last_to = 0;
  bool line_start = false;
  while (const char* line = maps.next(line_start)) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    if (!line_start || !parse_range(line, from, to)) continue;
    if (from <= end && end < to) {
      std::uintptr_t size = static_cast<std::uintptr_t>(limit.rlim_cur) - (to - top);
      size &= ~(page - 1);
      if (size > top - last_to) size = top - last_to;
      return {top - size, top};
    }
    last_to = to;
  }
  return {};
}

StackRegion library_thread_stack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return {};
  const auto base = reinterpret_cast<std::uintptr_t>(low);
  return {base, base + size};
}

}  // namespace platform
