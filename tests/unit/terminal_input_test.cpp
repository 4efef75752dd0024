// The input sources on real descriptors (pipes stand in for the tty: both are
// read with poll() and read()).
#include "platform/terminal_input.h"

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

volatile std::sig_atomic_t g_interrupts = 0;
extern "C" void count_interrupt(int) {
  g_interrupts = g_interrupts + 1;
}

TEST(TerminalInput, CtrlCReportedAsAKeyRaisesSigintAndIsNotTyped) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = count_interrupt;
  sigaction(SIGINT, &action, &previous);
  g_interrupts = 0;

  Pipe p;
  auto input = platform::make_terminal_input(p.read_end, {});
  std::deque<InputEvent> events;
  p.put("a\x1b[99;5u\x1b[99;5:3ub");
  input->pump(events);
  EXPECT_EQ(g_interrupts, 1);
  EXPECT_EQ(characters(events), u"ab");

  sigaction(SIGINT, &previous, nullptr);
}

}  // namespace
