// The input sources on real descriptors (pipes stand in for the tty: both are
// read with poll() and read()).
#include "platform/linux/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/terminal/console_model.h"
#include "platform/terminal/key_decoder.h"

namespace {

using platform::InputEvent;
using platform::KeyEvent;
using platform::kMaxQueuedEvents;

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close(read_end);
    close_writer();
  }
  void put(const std::string& bytes) {
    ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Bytes written and not yet read.
  std::size_t unread() const {
    int n = 0;
    ioctl(read_end, FIONREAD, &n);
    return static_cast<std::size_t>(n);
  }
  void close_writer() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  int read_end = -1;
  int write_end = -1;
};

std::u16string characters(const std::deque<InputEvent>& events) {
  std::u16string s;
  for (const auto& e : events)
    if (e.key.key_down) s.push_back(e.key.character);
  return s;
}

std::vector<KeyEvent> keys_of(const std::deque<InputEvent>& events) {
  std::vector<KeyEvent> keys;
  for (const auto& e : events) keys.push_back(e.key);
  return keys;
}

// The console takes from its source only what its queue holds, and only once
// the queue is empty; the rest waits in the pipe, however much there is.
TEST(ConsoleInput, TheQueueIsRefilledOnlyWhenEmptyAndTheRestStaysInThePipe) {
  Pipe p;
  const std::size_t total = 3 * kMaxQueuedEvents + 5;
  std::string bytes;
  for (std::size_t k = 0; k < total; ++k) bytes.push_back(static_cast<char>('a' + k % 26));
  p.put(bytes);
  platform::ConsoleModel console({80, 25}, {0, 0}, 0x07);
  console.set_input(platform::make_stream_input(p.read_end));

  console.pump_input();
  ASSERT_EQ(console.events().size(), kMaxQueuedEvents);
  EXPECT_EQ(p.unread(), total - kMaxQueuedEvents);
  std::u16string typed;
  typed.push_back(console.events().front().key.character);
  console.events().pop_front();
  console.pump_input();
  EXPECT_EQ(console.events().size(), kMaxQueuedEvents - 1);
  EXPECT_EQ(p.unread(), total - kMaxQueuedEvents);

  for (;;) {
    while (!console.events().empty()) {
      typed.push_back(console.events().front().key.character);
      console.events().pop_front();
    }
    console.pump_input();
    ASSERT_LE(console.events().size(), kMaxQueuedEvents);
    if (console.events().empty()) break;
  }
  EXPECT_EQ(typed, std::u16string(bytes.begin(), bytes.end()));
  EXPECT_EQ(p.unread(), 0u);
}

// Everything the source gives for `bytes`, written at once, when the events
// are taken from a queue that is emptied before each refill, and taking the
// first queue's worth lasts `pause`.
std::vector<KeyEvent> keys_taken(platform::InputSource& input, Pipe& p, const std::string& bytes,
                                 std::chrono::milliseconds pause) {
  p.put(bytes);
  p.close_writer();
  std::vector<KeyEvent> keys;
  std::deque<InputEvent> queue;
  bool first = true;
  do {
    input.pump(queue);
    EXPECT_LE(queue.size(), kMaxQueuedEvents);
    for (const KeyEvent& k : keys_of(queue)) keys.push_back(k);
    queue.clear();
    if (first) std::this_thread::sleep_for(pause);
    first = false;
  } while (input.wait());
  input.pump(queue);
  for (const KeyEvent& k : keys_of(queue)) keys.push_back(k);
  return keys;
}

struct SplitCase {
  const char* name;
  std::string piece;  // placed so that a queue's worth of bytes ends inside it
};

// Calls `check` with each piece placed so that a queue's worth of bytes ends
// after each of its bytes but the last: 'a's before it, a 'z' after it.
template <typename Check>
void for_every_cut(const std::vector<SplitCase>& cases, Check check) {
  for (const SplitCase& c : cases) {
    for (std::size_t cut = 1; cut < c.piece.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after byte " + std::to_string(cut));
      check(std::string(kMaxQueuedEvents - cut, 'a') + c.piece + "z");
    }
  }
}

// A read of a queue's worth of bytes that ends inside a sequence, while the
// rest is waiting already: the keys are those of the whole input decoded at
// once, wherever the read ends.
TEST(TerminalInput, ASequenceCutByTheQueuesRoomIsOneKeyWhereverTheCutFalls) {
  // Longer than an incomplete sequence waits for its rest.
  const auto slow = platform::KeyDecoder::kSequenceTimeout + std::chrono::milliseconds(10);
  for_every_cut(
      {
          {"Ctrl+Left, xterm", "\x1b[1;5D"},
          {"Alt+x", "\x1bx"},
          {"beyond 16 bits", "\xf0\x9f\x98\x80"},
      },
      [&](const std::string& bytes) {
        std::vector<KeyEvent> whole;
        platform::KeyDecoder reference;
        reference.feed(bytes, platform::KeyDecoder::TimePoint{}, whole);
        reference.finish(whole);
        Pipe p;
        auto input = platform::make_terminal_input(p.read_end, {});
        EXPECT_EQ(keys_taken(*input, p, bytes, slow), whole);
      });
}

TEST(StreamInput, ACharacterOrLineEndCutByTheQueuesRoomIsOneKey) {
  for_every_cut(
      {
          {"Cyrillic letter", "\xd0\xb6"},
          {"euro sign", "\xe2\x82\xac"},
          {"beyond 16 bits", "\xf0\x9f\x98\x80"},
          {"CR LF", "\r\n"},
      },
      [](const std::string& bytes) {
        std::vector<KeyEvent> whole;
        platform::StreamKeyDecoder reference;
        reference.feed(bytes, whole);
        reference.finish(whole);
        Pipe p;
        auto input = platform::make_stream_input(p.read_end);
        EXPECT_EQ(keys_taken(*input, p, bytes, std::chrono::milliseconds(0)), whole);
      });
}

TEST(StreamInput, TypesTheBytesAndEndsWithTheData) {
  Pipe p;
  auto input = platform::make_stream_input(p.read_end);
  std::deque<InputEvent> events;
  p.put("12\r\n3\n\xd0\xb6");
  p.close_writer();
  while (input->wait()) input->pump(events);
  EXPECT_EQ(characters(events), u"12\r3\r\u0436");
  EXPECT_FALSE(input->wait());
}

TEST(TerminalInput, AByteAlreadyReadComesFirstAndALoneEscIsSettledByWaiting) {
  Pipe p;
  auto input = platform::make_terminal_input(p.read_end, "a");
  std::deque<InputEvent> events;
  p.put("b\x1b");
  input->pump(events);
  EXPECT_EQ(characters(events), u"ab");
  // Nothing more arrives: wait() comes back at the Esc's deadline, not never.
  ASSERT_TRUE(input->wait());
  input->pump(events);
  while (characters(events).size() < 3 && input->wait()) input->pump(events);
  EXPECT_EQ(characters(events), u"ab\x1b");
}

TEST(TerminalInput, TheEndOfTheTerminalIsTheEndOfInput) {
  Pipe p;
  auto input = platform::make_terminal_input(p.read_end, {});
  std::deque<InputEvent> events;
  p.put("x");
  p.close_writer();
  while (input->wait()) input->pump(events);
  EXPECT_EQ(characters(events), u"x");
}

// The signals the input raised, each with the number of events the queue held
// at that moment. raise() runs the handler on this thread before it returns,
// so the handler may look at the queue the test passed in.
struct RaisedSignal {
  int number;
  std::size_t events_before;
};
RaisedSignal g_raised[8];
volatile std::sig_atomic_t g_raised_count = 0;
const std::deque<InputEvent>* g_watched_queue = nullptr;
extern "C" void record_signal(int number) {
  if (g_raised_count < 8) g_raised[g_raised_count] = {number, g_watched_queue->size()};
  g_raised_count = g_raised_count + 1;
}

// In the kitty protocol the tty's signal keys arrive as keys; the input
// raises their signals itself, after the keys before them.
TEST(TerminalInput, SignalKeysReportedAsKeysRaiseTheirSignalsAndAreNotTyped) {
  struct sigaction action {};
  struct sigaction previous_int {};
  struct sigaction previous_quit {};
  action.sa_handler = record_signal;
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGQUIT, &action, &previous_quit);
  g_raised_count = 0;

  Pipe p;
  auto input = platform::make_terminal_input(p.read_end, {});
  std::deque<InputEvent> events;
  g_watched_queue = &events;
  // Ctrl+C and Ctrl+\, each pressed and released.
  p.put("a\x1b[99;5u\x1b[99;5:3ub\x1b[92;5u\x1b[92;5:3uc");
  input->pump(events);
  g_watched_queue = nullptr;
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGQUIT, &previous_quit, nullptr);

  EXPECT_EQ(characters(events), u"abc");
  ASSERT_EQ(g_raised_count, 2);
  const struct {
    int number;
    const char16_t* typed_before;
  } expected[] = {{SIGINT, u"a"}, {SIGQUIT, u"ab"}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(g_raised[k].number, expected[k].number);
    const std::deque<InputEvent> before(
        events.begin(), events.begin() + static_cast<std::ptrdiff_t>(g_raised[k].events_before));
    EXPECT_EQ(characters(before), expected[k].typed_before);
  }
}

}  // namespace
