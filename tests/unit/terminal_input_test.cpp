// The input sources on real descriptors (pipes stand in for the tty: both are
// read with poll() and read()).
#include "platform/linux/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <string>

namespace {

using platform::InputEvent;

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
