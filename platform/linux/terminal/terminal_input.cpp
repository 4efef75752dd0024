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
// if there is one, or until a signal arrives. False when `fd` is unusable.
bool wait_readable(int fd, std::optional<Clock::time_point> deadline) {
  int timeout_ms = -1;
  if (deadline) {
    const auto now = Clock::now();
    if (*deadline <= now) return true;
    // Rounded up: waking before the deadline would only mean a second sleep.
    timeout_ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
  }
  pollfd p{fd, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR || errno == EAGAIN;
  return !(p.revents & POLLNVAL);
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
  TerminalInput(int fd, std::string already_read) : fd_(fd) {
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
    if (!wait_readable(fd_, decoder_.deadline())) ended_ = true;
    return true;
  }

 private:
  int fd_;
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

std::unique_ptr<InputSource> make_terminal_input(int fd, std::string already_read) {
  return std::make_unique<TerminalInput>(fd, std::move(already_read));
}

std::unique_ptr<InputSource> make_stream_input(int fd) {
  return std::make_unique<StreamInput>(fd);
}

// The kitty keyboard protocol, pushed onto the terminal's stack of keyboard
// modes with the flags 1 (disambiguate: Esc and Alt+key come as sequences),
// 2 (key releases, which the Alt+keypad character codes need), 4 (alternate
// keys: the key's place on a US keyboard gives the scan code whatever the
// layout), 8 (every key as a sequence, the modifier keys among them) and 16
// (the text a key types). A terminal that does not know the protocol ignores
// both sequences: they are private CSI sequences (">" and "<") it has no use
// for. Support is not asked for first: the decoder reads both the kitty and
// the older forms at all times, so nothing waits for an answer at start-up.
std::string_view keyboard_protocol_enter() {
  return "\x1b[>31u";
}

std::string_view keyboard_protocol_leave() {
  return "\x1b[<u";
}

}  // namespace platform
