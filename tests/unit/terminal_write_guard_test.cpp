// A frame written to the terminal is never cut in two by a handler that
// writes there itself: a signal that would run one during the frame waits
// for its end, as a blocked signal would, and then acts as it always does.
// SIGINT's handler is no such handler and is not held back. Each case runs in
// a child of its own, whose pipe tells how far it got.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/linux/terminal/terminal_signals.h"
#include "tests/support/child_process.h"

namespace {

struct HeldSignal {
  const char* name;
  int signal_number;
  bool waits_for_the_frame;
};

// What the child wrote before it ended, and how it ended.
struct ChildEnd {
  std::string written;
  int status = 0;
};

ChildEnd raise_inside_a_frame(int signal_number, int times = 1) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t test = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    testing_support::end_with_parent(test);
    close(fds[0]);
    platform::follow_terminal_signals();
    {
      const platform::TerminalWriteGuard frame;
      for (int k = 0; k < times; ++k) raise(signal_number);
      (void)!write(fds[1], "frame ", 6);
    }
    (void)!write(fds[1], "after", 5);
    _exit(0);
  }
  close(fds[1]);
  ChildEnd end;
  char bytes[64];
  for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
    end.written.append(bytes, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, &end.status, 0);
  return end;
}

TEST(TerminalWriteGuard, ASignalWhoseHandlerWritesWaitsForTheEndOfTheFrame) {
  const HeldSignal cases[] = {
      {"SIGTERM", SIGTERM, true},
      {"SIGHUP", SIGHUP, true},
      {"a real-time signal", SIGRTMIN + 1, true},
      {"SIGINT, which the run-time's stop takes where it comes", SIGINT, false},
  };
  for (const HeldSignal& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildEnd end = raise_inside_a_frame(c.signal_number);
    EXPECT_EQ(end.written, c.waits_for_the_frame ? "frame " : "");
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
    EXPECT_EQ(WTERMSIG(end.status), c.signal_number);
  }
}

// The first delivery resets an ending signal's handler; the second must not
// find the default action.
TEST(TerminalWriteGuard, TheSameSignalTwiceInAFrameStillWaits) {
  const ChildEnd end = raise_inside_a_frame(SIGTERM, 2);
  EXPECT_EQ(end.written, "frame ");
  ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

}  // namespace
