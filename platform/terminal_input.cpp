// A first, plain decoder: printable bytes, CR as Enter, DEL and ^H as
// Backspace. Escape sequences and UTF-8 are not decoded yet.
#include "platform/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// DEL and ^H give the same event, a Backspace with character 8. A byte other than these and CR has
// virtual key 0 and is known by its character alone.
InputEvent key_for_byte(unsigned char b) {
  InputEvent e;
  e.key.key_down = true;
  e.key.character = b == 127 ? u'\b' : static_cast<char16_t>(b);
  e.key.virtual_key_code = b == 13 ? kVkReturn : (b == 127 || b == 8) ? kVkBack : 0;
  return e;
}

// Bytes collect in pending_, from the constructor or from read_available, until pump turns them
// all into events.
class PlainInput : public InputSource {
 public:
  PlainInput(int fd, std::string pending, bool stream)
      : fd_(fd), pending_(std::move(pending)), stream_(stream) {}

  // Does not block: it takes one read of at most 256 bytes if any are ready.
  void pump(std::deque<InputEvent>& queue) override {
    read_available(false);
    for (unsigned char b : pending_) {
      // Lines in a stream end in LF, which must become CR for key_for_byte to report Enter.
      if (stream_ && b == '\n') b = '\r';
      queue.push_back(key_for_byte(b));
    }
    pending_.clear();
  }

  // True does not promise a byte: a wait cut short by a signal also returns true, and the next
  // pump may queue nothing. False means the input has ended and nothing is pending.
  bool wait() override {
    if (!pending_.empty()) return true;
    if (ended_) return false;
    read_available(true);
    return !pending_.empty() || !ended_;
  }

 private:
  void read_available(bool block) {
    if (ended_) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, block ? -1 : 0) <= 0) return;
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    // Only EINTR leaves the input open; end of data or another error closes it for good.
    if (n > 0)
      pending_.append(bytes, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      ended_ = true;
  }

  int fd_;
  std::string pending_;
  bool stream_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<InputSource> make_terminal_input(int fd, std::string already_read) {
  return std::make_unique<PlainInput>(fd, std::move(already_read), false);
}

std::unique_ptr<InputSource> make_stream_input(int fd) {
  return std::make_unique<PlainInput>(fd, std::string(), true);
}

std::string_view keyboard_protocol_enter() {
  return {};
}
std::string_view keyboard_protocol_leave() {
  return {};
}

}  // namespace platform
