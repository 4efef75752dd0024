// The one way the platform writes a whole buffer, on a pipe that takes only
// part of it at a time.
#include "platform/linux/process/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace {

struct PipeEnds {
  PipeEnds() {
    int fds[2];
    if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
    read_end = fds[0];
    write_end = fds[1];
  }
  ~PipeEnds() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  int read_end = -1;
  int write_end = -1;
};

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t k = 0; k < size; ++k) s[k] = static_cast<char>('a' + k % 23);
  return s;
}

std::string read_until_end(int fd) {
  std::string got;
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(bytes, static_cast<std::size_t>(n));
  }
}

// `sent` written through the pipe in one call while a reader takes it, from
// `reader_delay_us` on; the write end is closed after the write.
void expect_all_delivered(PipeEnds& p, const std::string& sent, useconds_t reader_delay_us) {
  std::string got;
  std::thread reader([&] {
    // Signals are for the writer.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    usleep(reader_delay_us);
    got = read_until_end(p.read_end);
  });
  std::size_t written = 0;
  const bool ok = platform::write_all(p.write_end, sent.data(), sent.size(), &written);
  close(p.write_end);
  p.write_end = -1;
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, sent.size());
  EXPECT_TRUE(got == sent) << got.size() << " bytes arrived";
}

// A pipe holds 64 KiB; four times that in one call needs many short writes,
// and on a descriptor left non-blocking as many waits for room.
TEST(WriteAll, DeliversEveryByteThroughShortWritesAndAFullNonBlockingPipe) {
  for (const bool non_blocking : {false, true}) {
    SCOPED_TRACE(non_blocking ? "non-blocking" : "blocking");
    PipeEnds p;
    if (non_blocking) fcntl(p.write_end, F_SETFL, fcntl(p.write_end, F_GETFL) | O_NONBLOCK);
    expect_all_delivered(p, pattern(256 * 1024), 0);
  }
}

extern "C" void on_alarm(int) {}

// Signals arriving while the write waits for the reader cut nothing short.
TEST(WriteAll, GoesOnAfterSignalsInterruptTheWrite) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_alarm;  // no SA_RESTART: the write returns EINTR
  sigaction(SIGALRM, &action, &previous);
  itimerval every_ms{{0, 1000}, {0, 1000}};
  setitimer(ITIMER_REAL, &every_ms, nullptr);

  PipeEnds p;
  // A slow reader, so that the writer waits many times.
  expect_all_delivered(p, pattern(512 * 1024), 20000);
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
}

TEST(WriteAll, StopsAtAFailureAndSaysHowMuchWentOut) {
  PipeEnds p;
  close(p.read_end);
  p.read_end = -1;
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  std::size_t written = 99;
  const bool ok = platform::write_all(p.write_end, "abc", 3, &written);
  const int error = errno;
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, EPIPE);
  EXPECT_EQ(written, 0u);
}

}  // namespace
