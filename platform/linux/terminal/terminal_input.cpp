// Key input from a terminal or from a pipe or file. pump() never blocks;
// wait() sleeps in poll() until a byte arrives or an incomplete escape
// sequence reaches its deadline, so a process waiting for a key is not woken
// at all until something happens.
#include "platform/linux/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/linux/keys/key_decoder.h"
#include "platform/linux/keys/stream_key_decoder.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

enum class ReadResult { kData, kNothing, kEnded };

// Whatever `fd` has now, without waiting for more.
ReadResult read_available(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  const int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR || errno == EAGAIN ? ReadResult::kNothing : ReadResult::kEnded;
  if (r == 0) return ReadResult::kNothing;
  if (p.revents & POLLNVAL) return ReadResult::kEnded;
  char bytes[4096];
  const ssize_t n = ::read(fd, bytes, sizeof bytes);
  if (n > 0) {
    into.append(bytes, static_cast<std::size_t>(n));
    return ReadResult::kData;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::kNothing;
  return ReadResult::kEnded;
}

// Sleeps until `fd` has something to read (or has hung up), until `deadline`
// if there is one, until `wake_fd` (when not -1) is readable, or until a
// signal arrives. False when `fd` is unusable.
bool wait_readable(int fd, std::optional<Clock::time_point> deadline, int wake_fd = -1) {
  int timeout_ms = -1;
  if (deadline) {
    const auto now = Clock::now();
    if (*deadline <= now) return true;
    // Rounded up: waking before the deadline would only mean a second sleep.
    timeout_ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int r = poll(p, wake_fd < 0 ? 1 : 2, timeout_ms);
  if (r < 0) return errno == EINTR || errno == EAGAIN;
  return !(p[0].revents & POLLNVAL);
}

void deliver(std::vector<KeyEvent>& keys, std::deque<InputEvent>& queue) {
  for (const KeyEvent& k : keys) queue.push_back(InputEvent{kKeyEventType, k});
  keys.clear();
}

// The tty's signal keys as keys: the terminal reports them as keys (the kitty
// protocol sends CSI 99;5u and CSI 92;5u instead of the bytes the tty would
// have turned into SIGINT and SIGQUIT). They are still the signal keys. The
// signal a key stands for, or 0.
int signal_of(const KeyEvent& k) {
  if (!k.key_down || !(k.control_key_state & (kLeftCtrlPressed | kRightCtrlPressed)) ||
      (k.control_key_state & (kLeftAltPressed | kRightAltPressed)))
    return 0;
  if (k.character == 3) return SIGINT;    // Ctrl+C
  if (k.character == 28) return SIGQUIT;  // Ctrl+backslash
  return 0;
}

class TerminalInput : public InputSource {
 public:
  TerminalInput(int fd, std::string already_read, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {
    decoder_.feed(already_read, Clock::now(), keys_);
  }

  void pump(std::deque<InputEvent>& queue) override {
    std::string bytes;
    if (!ended_ && read_available(fd_, bytes) == ReadResult::kEnded) ended_ = true;
    const auto now = Clock::now();
    if (!bytes.empty())
      decoder_.feed(bytes, now, keys_);
    else
      decoder_.advance(now, keys_);
    if (ended_) decoder_.finish(keys_);
    std::vector<KeyEvent> keys;
    keys.swap(keys_);
    for (const KeyEvent& k : keys) {
      if (const int signal_number = signal_of(k)) {
        // What came before the signal key is delivered first, as the tty
        // would have delivered it.
        deliver(keys_, queue);
        std::raise(signal_number);
        continue;
      }
      keys_.push_back(k);
    }
    deliver(keys_, queue);
  }

  bool wait() override {
    if (!keys_.empty()) return true;
    if (ended_) return false;
    if (!wait_readable(fd_, decoder_.deadline(), wake_fd_)) ended_ = true;
    return true;
  }

 private:
  int fd_;
  int wake_fd_;
  KeyDecoder decoder_;
  std::vector<KeyEvent> keys_;
  bool ended_ = false;
};

class StreamInput : public InputSource {
 public:
  explicit StreamInput(int fd) : fd_(fd) {}

  void pump(std::deque<InputEvent>& queue) override {
    if (ended_) return;
    std::string bytes;
    const ReadResult r = read_available(fd_, bytes);
    decoder_.feed(bytes, keys_);
    if (r == ReadResult::kEnded) {
      decoder_.finish(keys_);
      ended_ = true;
    }
    deliver(keys_, queue);
  }

  bool wait() override {
    if (ended_) return false;
    if (!wait_readable(fd_, std::nullopt)) ended_ = true;
    return !ended_;
  }

 private:
  int fd_;
  StreamKeyDecoder decoder_;
  std::vector<KeyEvent> keys_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<InputSource> make_terminal_input(int fd, std::string already_read, int wake_fd) {
  return std::make_unique<TerminalInput>(fd, std::move(already_read), wake_fd);
}

std::unique_ptr<InputSource> make_stream_input(int fd) {
  return std::make_unique<StreamInput>(fd);
}

}  // namespace platform
