// The final screen of real runs of sectorsum, taken by a real sectorsum-host
// in the user's own rendezvous directory. Tests run in parallel, and other
// runs may offer their screens at the same time: each test's host claims only
// the offers of the run it started (--pid).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/rendezvous.h"
#include "tests/support/host_process.h"
#include "tests/support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::HostProcess;

// sectorsum on an 80x25 pseudo-terminal. The terminal is set up before the
// program starts as a program would find it after a shell handed it over
// without line editing: keys arrive one by one, Enter as CR, without echo.
class PtyRun {
 public:
  PtyRun() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    ::openpty(&master_, &slave, nullptr, nullptr, &size);
    termios mode;
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::tcgetattr(master_, &mode_at_start_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::login_tty(slave);
      ::execl(SECTORSUM_EXE, SECTORSUM_EXE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(slave);
  }
  ~PtyRun() {
    if (!exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  pid_t pid() const { return pid_; }
  void type(const std::string& keys) {
    for (char c : keys) {
      [[maybe_unused]] auto n = ::write(master_, &c, 1);
      drain(2);
    }
  }
  bool wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exited_) {
      drain(10);
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
      } else if (Clock::now() >= deadline) {
        return false;
      }
    }
    drain(50);
    return true;
  }
  int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  const std::string& output() const { return output_; }
  // The terminal's mode as the program found it, and now.
  const termios& mode_at_start() const { return mode_at_start_; }
  termios mode() const {
    termios m{};
    ::tcgetattr(master_, &m);
    return m;
  }

 private:
  void drain(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, wait_ms) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
      wait_ms = 0;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  termios mode_at_start_{};
  std::string output_;
};

// Order 3, the elements 1 to 9 row by row, and the Enter the result waits for.
const char kDialogue[] = "3\r1\r2\r3\r4\r5\r6\r7\r8\r9\r\r";

const std::vector<std::string> kFinalScreen = {
    "",
    "",
    "      MATRICA",
    "",
    "    1    2    3",
    "    4    5    6",
    "    7    8    9",
    "",
    "Summa elementov lezhashih vyshe i nizhe perese4enija",
    "glavnoj i pobo4noj diagonalej  =   10",
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> record_of(const std::string& info_path) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : lines_of(read_file(info_path))) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::vector<std::string> host_args(const std::string& claim, pid_t pid, const std::string& out,
                                   const char* timeout = "20") {
  return {"--claim", claim,   "--pid", std::to_string(pid), "--count", "1", "--timeout",
          timeout,   "--out", out};
}

// The host's log lines about the run `pid` that begin with `prefix`. Other
// runs' queries reach the host too; it passes them on.
std::vector<std::string> lines_starting(const HostProcess& host, const std::string& prefix,
                                        pid_t pid) {
  const std::string from = " from=" + std::to_string(pid) + " ";
  std::vector<std::string> found;
  for (const std::string& line : host.lines())
    if (line.rfind(prefix, 0) == 0 && line.find(from) != std::string::npos) found.push_back(line);
  return found;
}

std::string hex8(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

void expect_same_mode(const termios& now, const termios& before) {
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0);
}

void expect_final_screen_of(const testing_support::ScratchDirectory& out, pid_t pid) {
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + kFinalScreen.size()),
            kFinalScreen);
  for (std::size_t y = kFinalScreen.size(); y < rows.size(); ++y) EXPECT_EQ(rows[y], "") << y;

  auto record = record_of(out / "screen-1.info");
  EXPECT_EQ(record["pid"], std::to_string(pid));
  EXPECT_EQ(record["width"], "80");
  EXPECT_EQ(record["height"], "25");
  EXPECT_EQ(record["length"], std::to_string(2 * 80 * 25));
  EXPECT_EQ(record["attributes"], "0x0007");
  // The result line ends with a line end, and the Enter typed at the wait
  // echoes another one.
  EXPECT_EQ(record["cursor_x"], "0");
  EXPECT_EQ(record["cursor_y"], std::to_string(kFinalScreen.size() + 1));
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheFirstOfferReceivesTheFinalScreen) {
  testing_support::ScratchDirectory out;
  PtyRun run;
  HostProcess host(SECTORSUM_HOST_EXE, host_args("first", run.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  run.type(kDialogue);
  ASSERT_TRUE(run.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(run.exit_code(), 0);
  // The capture closes the standard output; the terminal still gets its
  // mode back.
  expect_same_mode(run.mode(), run.mode_at_start());
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  const std::string pid = std::to_string(run.pid());
  EXPECT_EQ(lines_starting(host, "query ", run.pid()).size(), 1u);
  EXPECT_EQ(lines_starting(host, "query 0xc333 first=" + pid + " ", run.pid()).size(), 1u);
  expect_final_screen_of(out, run.pid());
  // The colours travel too: the run writes grey on black throughout.
  const auto ansi = lines_of(read_file(out / "screen-1.ansi"));
  ASSERT_EQ(ansi.size(), 25u);
  EXPECT_EQ(ansi[2], "\x1b[0;37;40m      MATRICA" + std::string(80 - 13, ' ') + "\x1b[0m");
}

TEST(HandoffEndToEndTest, AHostThatClaimsTheThreadQueryReceivesTheScreenAtTheSecondOffer) {
  testing_support::ScratchDirectory out;
  PtyRun run;
  HostProcess host(SECTORSUM_HOST_EXE, host_args("thread", run.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  run.type(kDialogue);
  ASSERT_TRUE(run.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(run.exit_code(), 0);
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  // The program's only thread has the process's id.
  const std::string pid = std::to_string(run.pid());
  const std::vector<std::string> queries = lines_starting(host, "query ", run.pid());
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[0];
  EXPECT_EQ(queries[0].substr(queries[0].size() - 7), " passed");
  EXPECT_EQ(queries[1], "query 0xc336 first=" + pid + " second=0x" + hex8(run.pid()) +
                            " from=" + pid + " claimed");
  EXPECT_EQ(queries[2].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[2];
  EXPECT_EQ(queries[2].substr(queries[2].size() - 8), " claimed");
  expect_final_screen_of(out, run.pid());
}

TEST(HandoffEndToEndTest, AHostThatClaimsNeitherReceivesNothingAndTheRunEndsAsWithoutIt) {
  testing_support::ScratchDirectory out;
  std::string output_with_host;
  {
    PtyRun run;
    HostProcess host(SECTORSUM_HOST_EXE, host_args("none", run.pid(), out.path(), "2"));
    ASSERT_TRUE(host.wait_for_line("listening "));
    run.type(kDialogue);
    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(10)));
    EXPECT_EQ(run.exit_code(), 0);
    ASSERT_TRUE(host.wait_exit());
    EXPECT_EQ(host.exit_code(), 2);  // timed out without a screen
    const std::string pid = std::to_string(run.pid());
    const std::vector<std::string> queries = lines_starting(host, "query ", run.pid());
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].rfind("query 0xc333 first=" + pid + " ", 0), 0u) << queries[0];
    EXPECT_EQ(queries[1].rfind("query 0xc336 first=" + pid + " ", 0), 0u) << queries[1];
    EXPECT_TRUE(lines_starting(host, "screen ", run.pid()).empty());
    output_with_host = run.output();
  }
  EXPECT_FALSE(std::ifstream(out / "screen-1.txt").good());

  // Without a host of its own, the terminal sees the same run.
  PtyRun alone;
  alone.type(kDialogue);
  ASSERT_TRUE(alone.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(alone.exit_code(), 0);
  EXPECT_EQ(alone.output(), output_with_host);
}

// A host that accepts connections but never answers: each query waits for it
// only up to the time limit.
TEST(HandoffEndToEndTest, AHungHostDelaysTheEndOnlyByTheTimeLimit) {
  platform::RendezvousPath directory;
  ASSERT_TRUE(platform::rendezvous_directory(directory));
  ASSERT_TRUE(platform::create_rendezvous_directory(directory.text));
  platform::RendezvousPath path;
  // A handle no live host uses: hosts take their process id.
  ASSERT_TRUE(platform::host_socket_path(directory.text,
                                         0xfff00000u | static_cast<unsigned>(::getpid()), path));
  const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.text, sizeof address.sun_path);
  ::unlink(path.text);
  ASSERT_EQ(::bind(hung, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(hung, 8), 0);

  PtyRun run;
  run.type(kDialogue);
  const auto typed = Clock::now();
  const bool ended = run.wait_exit(std::chrono::seconds(10));
  const auto elapsed = Clock::now() - typed;
  ::close(hung);
  ::unlink(path.text);
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// A run that stops with a run-time error offers its screen too, the report
// on it, and keeps its exit code.
TEST(HandoffEndToEndTest, ARunEndedByARunTimeErrorOffersTheScreenWithTheReport) {
  testing_support::ScratchDirectory out;
  PtyRun run;
  HostProcess host(SECTORSUM_HOST_EXE, host_args("first", run.pid(), out.path()));
  ASSERT_TRUE(host.wait_for_line("listening "));
  run.type("x\r");
  ASSERT_TRUE(run.wait_exit(std::chrono::seconds(10)));
  EXPECT_EQ(run.exit_code(), 106);
  ASSERT_TRUE(host.wait_exit());
  EXPECT_EQ(host.exit_code(), 0);
  const auto rows = lines_of(read_file(out / "screen-1.txt"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Vvedite koli4estvo strok i stolbcov - x");
  EXPECT_EQ(rows[1].rfind("Runtime error 106 at $", 0), 0u) << rows[1];
  auto record = record_of(out / "screen-1.info");
  EXPECT_EQ(record["length"], std::to_string(2 * 80 * 25));
}

}  // namespace
