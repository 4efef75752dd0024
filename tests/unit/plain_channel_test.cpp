// Plain channels on handles other than the console's: when their text goes
// out, in which bytes, and what a failing write leaves in INOUTRES.
#include "console/plain_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/io_result.h"
#include "console/text_output.h"
#include "tests/support/scratch_directory.h"

namespace {

// Reads until read() returns 0 or fails. On a file that is its end; an open terminal that has been
// drained would block here, so the master side must be non-blocking before the first call.
std::string read_available(int fd) {
  std::string text;
  char bytes[512];
  ssize_t n;
  while ((n = ::read(fd, bytes, sizeof bytes)) > 0) text.append(bytes, static_cast<std::size_t>(n));
  return text;
}

// INOUTRES is global and a pending result suppresses a flush, so it is cleared on both sides of
// each test.
class PlainChannel : public ::testing::Test {
 protected:
  PlainChannel() { console::INOUTRES = 0; }
  ~PlainChannel() override { console::INOUTRES = 0; }
  console::TEXTREC channel_;
};

TEST_F(PlainChannel, OnAFileTheTextWaitsPastLineEndsUntilTheFlushAndGoesOutInTheCodePage) {
  testing_support::ScratchDirectory dir;
  const std::string path = dir / "out";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  console::OPENSTDIO(channel_, console::FMOUTPUT, fd);
  console::WRITETEXT(channel_, "caf\xE9");
  console::WRITELNEND(channel_);
  console::WRITEEND(channel_);
  EXPECT_EQ(read_available(fd), "");
  // The flush writes through the same descriptor that the test reads, which leaves the file offset
  // behind the text. The test has to seek back to 0 before it can read the bytes.
  console::FLUSH(channel_);
  EXPECT_EQ(console::INOUTRES, 0);
  ::lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(read_available(fd), "caf\xE9\r\n");
  ::close(fd);
}

TEST_F(PlainChannel, OnACharacterDeviceEachLineEndAndEachEndOfWriteSendsTheText) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // Raw mode turns off the terminal's output processing, which could otherwise expand the line
  // feed and make the expected "\r\n" arrive as "\r\r\n".
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFL, O_NONBLOCK);

  console::OPENSTDIO(channel_, console::FMOUTPUT, slave);
  console::WRITETEXT(channel_, "line");
  EXPECT_EQ(read_available(master), "");
  console::WRITELNEND(channel_);
  EXPECT_EQ(read_available(master), "line\r\n");
  console::WRITETEXT(channel_, "rest");
  console::WRITEEND(channel_);
  EXPECT_EQ(read_available(master), "rest");
  EXPECT_EQ(console::INOUTRES, 0);
  ::close(slave);
  ::close(master);
}

TEST_F(PlainChannel, AFailingWriteLeavesTheOperatingSystemErrorAsTheIoResult) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // With the read end closed, a write to the pipe raises SIGPIPE, whose default action would end
  // the test process. Ignoring it lets the write return EPIPE instead.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);

  console::OPENSTDIO(channel_, console::FMOUTPUT, ends[1]);
  console::WRITETEXT(channel_, "lost");
  console::FLUSH(channel_);
  // EPIPE (32) is among the errors that become 5.
  EXPECT_EQ(console::INOUTRES, 5);
  // The failed text is dropped and not kept for another attempt, so the buffer is empty again.
  EXPECT_EQ(channel_.BUFPOS, 0u);
  // Once a result is pending, a flush does nothing.
  console::INOUTRES = 7;
  console::WRITETEXT(channel_, "x");
  console::FLUSH(channel_);
  EXPECT_EQ(console::INOUTRES, 7);

  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(ends[1]);
}

}  // namespace
