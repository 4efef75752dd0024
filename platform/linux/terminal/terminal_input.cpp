// Key input from a terminal or from a pipe or file. pump() never blocks;
// wait() sleeps in poll() until a byte arrives or an incomplete escape
// sequence reaches its deadline, so a process waiting for a key is not woken
// at all until something happens.
#include "platform/linux/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/linux/terminal/key_releases.h"
#include "platform/terminal/key_decoder.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

enum class ReadResult { kData, kNothing, kEnded };

// Up to `capacity` bytes of what `fd` has now, without waiting for more.
// `known_readable`: a wait has just seen bytes there (or the hang-up), so the
// read cannot block and needs no look first.
ReadResult read_available(int fd, char* into, std::size_t capacity, std::size_t& count,
                          bool known_readable = false) {
  count = 0;
  if (!known_readable) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR || errno == EAGAIN ? ReadResult::kNothing : ReadResult::kEnded;
    if (r == 0) return ReadResult::kNothing;
    if (p.revents & POLLNVAL) return ReadResult::kEnded;
  }
  const ssize_t n = ::read(fd, into, capacity);
  if (n > 0) {
    count = static_cast<std::size_t>(n);
    return ReadResult::kData;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::kNothing;
  return ReadResult::kEnded;
}

// What a wait found: whether `fd` can be read at all, and whether it has
// bytes (or has hung up), so that the next read needs no look first.
struct WaitResult {
  bool usable = true;
  bool readable = false;
};

// Sleeps until `fd` has something to read (or has hung up), until `deadline`
// if there is one, until `wake_fd` (when not -1) is readable, or until a
// signal arrives; what woke it on `wake_fd` is read here. Inline in the
// sources' wait(): an interrupt during the wait is reported at wait(), and the
// report's ten lines reach up to the program's entry.
inline WaitResult wait_readable(int fd, std::optional<Clock::time_point> deadline,
                                int wake_fd = -1) {
  int timeout_ms = -1;
  if (deadline) {
    const auto now = Clock::now();
    if (*deadline <= now) return {};
    // Rounded up: waking before the deadline would only mean a second sleep.
    timeout_ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int r = poll(p, wake_fd < 0 ? 1 : 2, timeout_ms);
  if (r < 0) return {errno == EINTR || errno == EAGAIN, false};
  if (wake_fd >= 0 && (p[1].revents & POLLIN)) {
    // More bytes than this are more wake-ups for the same changes: the next
    // wait finds them and comes back at once.
    char bytes[64];
    (void)!::read(wake_fd, bytes, sizeof bytes);
  }
  return {!(p[0].revents & POLLNVAL), (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0};
}

// Keys decoded but not yet in the console's queue. A read brings at most as
// many bytes as the queue has room for, and no byte makes more than one key,
// so keys wait here only when a sequence was completed past the room (see
// TerminalInput::read_more) or start-up read bytes before the source existed.
class HeldKeys {
 public:
  std::vector<KeyEvent>& decoded() { return keys_; }
  bool empty() const { return next_ == keys_.size(); }

  // Moves keys into `queue` until it is full; `take(key)` decides for each
  // whether it is queued.
  template <typename Take>
  void hand_over(std::deque<InputEvent>& queue, Take take) {
    while (!empty() && queue.size() < kMaxQueuedEvents) {
      const KeyEvent& k = keys_[next_++];
      if (take(k)) queue.push_back(InputEvent{kKeyEventType, k});
    }
    if (empty()) {
      keys_.clear();
      next_ = 0;
    }
  }

 private:
  std::vector<KeyEvent> keys_;
  std::size_t next_ = 0;
};

std::size_t room_in(const std::deque<InputEvent>& queue) {
  return queue.size() < kMaxQueuedEvents ? kMaxQueuedEvents - queue.size() : 0;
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
    decoder_.feed(already_read, Clock::now(), held_.decoded());
  }

  void pump(std::deque<InputEvent>& queue) override {
    hand_over(queue);
    if (!held_.empty()) return;
    read_more(room_in(queue));
    hand_over(queue);
  }

  bool wait() override {
    if (!held_.empty()) return true;
    if (ended_) return false;
    const WaitResult found = wait_readable(fd_, decoder_.deadline(), wake_fd_);
    if (!found.usable) ended_ = true;
    readable_ = found.readable;
    return true;
  }

 private:
  void read_more(std::size_t room) {
    if (room == 0) return;
    std::vector<KeyEvent>& keys = held_.decoded();
    char bytes[kMaxQueuedEvents];
    std::size_t wanted = std::min(room, sizeof bytes);
    std::size_t count = 0;
    if (!ended_ && read_available(fd_, bytes, wanted, count, readable_) == ReadResult::kEnded)
      ended_ = true;
    readable_ = false;
    const auto now = Clock::now();
    if (count > 0)
      decode(std::string_view(bytes, count), now, keys);
    else
      decoder_.advance(now, keys);
    // A read that took all it asked for may have stopped inside a sequence
    // whose rest is waiting already. The rest is taken now, a byte at a time,
    // so that the sequence is whole before its wait could run out while the
    // keys before it are being taken. Past the longest sequence the decoder
    // knows, the bytes are noise it drops anyway.
    for (std::size_t k = 0; k < KeyDecoder::kMaxSequenceLength && count == wanted && !ended_ &&
                            decoder_.deadline().has_value();
         ++k) {
      wanted = 1;
      if (read_available(fd_, bytes, wanted, count) == ReadResult::kEnded) ended_ = true;
      if (count > 0) decode(std::string_view(bytes, count), now, keys);
    }
    if (ended_) decoder_.finish(keys);
  }

  void decode(std::string_view bytes, Clock::time_point now, std::vector<KeyEvent>& keys) {
    note_terminal_bytes(bytes);
    decoder_.feed(bytes, now, keys);
  }

  void hand_over(std::deque<InputEvent>& queue) {
    held_.hand_over(queue, [](const KeyEvent& k) {
      if (const int signal_number = signal_of(k)) {
        // What came before the signal key is in the queue first, as the tty
        // would have delivered it.
        std::raise(signal_number);
        return false;
      }
      return true;
    });
  }

  int fd_;
  int wake_fd_;
  KeyDecoder decoder_;
  HeldKeys held_;
  bool ended_ = false;
  // The last wait saw bytes that no read has taken yet.
  bool readable_ = false;
};

class StreamInput : public InputSource {
 public:
  explicit StreamInput(int fd) : fd_(fd) {}

  void pump(std::deque<InputEvent>& queue) override {
    const auto every_key = [](const KeyEvent&) { return true; };
    held_.hand_over(queue, every_key);
    if (!held_.empty()) return;
    read_more(room_in(queue));
    held_.hand_over(queue, every_key);
  }

  bool wait() override {
    if (!held_.empty()) return true;
    if (ended_) return false;
    const WaitResult found = wait_readable(fd_, std::nullopt);
    if (!found.usable) ended_ = true;
    readable_ = found.readable;
    return !ended_;
  }

 private:
  void read_more(std::size_t room) {
    if (ended_ || room == 0) return;
    char bytes[kMaxQueuedEvents];
    std::size_t count = 0;
    const ReadResult r = read_available(fd_, bytes, std::min(room, sizeof bytes), count, readable_);
    readable_ = false;
    decoder_.feed(std::string_view(bytes, count), held_.decoded());
    if (r == ReadResult::kEnded) {
      decoder_.finish(held_.decoded());
      ended_ = true;
    }
  }

  int fd_;
  StreamKeyDecoder decoder_;
  HeldKeys held_;
  bool ended_ = false;
  bool readable_ = false;  // as TerminalInput's
};

}  // namespace

std::unique_ptr<InputSource> make_terminal_input(int fd, std::string already_read, int wake_fd) {
  return std::make_unique<TerminalInput>(fd, std::move(already_read), wake_fd);
}

std::unique_ptr<InputSource> make_stream_input(int fd) {
  return std::make_unique<StreamInput>(fd);
}

}  // namespace platform
