#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "tests/support/child_environment.h"
#include "tests/support/private_runtime_directory.h"

namespace testing_support {
namespace {

void write_fully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

PtySession::PtySession(PtyOptions options)
    : answer_queries_(options.answer_queries),
      keys_before_answer_(options.keys_before_answer),
      screen_(options.rows, options.cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  tcgetattr(slave_, &before_);
  screen_.feed(options.earlier_output);
  screen_.on_answer([this](std::string_view bytes) { answer(bytes); });

  // Everything the child needs is built before the fork. The program finds
  // only the hosts of this test process.
  private_runtime_directory();
  std::vector<std::string> argv_strings{options.program};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = environment_with(options.env);
  std::vector<char*> argv = exec_array(argv_strings);
  std::vector<char*> envp = exec_array(env_strings);
  const char* stdin_file = options.stdin_file.empty() ? nullptr : options.stdin_file.c_str();
  const char* stdout_file = options.stdout_file.empty() ? nullptr : options.stdout_file.c_str();
  int side_pipe[2] = {-1, -1};
  if (options.side_channel && pipe2(side_pipe, O_CLOEXEC) != 0) return;

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own with the pty as controlling terminal and as all
    // three standard descriptors, and the signals as a shell leaves them.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    if (stdin_file) {
      const int in = open(stdin_file, O_RDONLY);
      if (in >= 0) dup2(in, STDIN_FILENO);
    }
    if (stdout_file) {
      const int out = open(stdout_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) dup2(out, STDOUT_FILENO);
    }
    if (slave_ > STDERR_FILENO) close(slave_);
    close(master_);
    if (side_pipe[1] >= 0) {
      close(side_pipe[0]);
      // dup2 clears close-on-exec, except when the pipe is on 3 already.
      if (side_pipe[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(side_pipe[1], 3);
    }
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The slave stays open here too, so that what the program wrote last can
  // still be read after it ended, and its mode still be asked.
  if (side_pipe[1] >= 0) {
    close(side_pipe[1]);
    side_ = side_pipe[0];
    fcntl(side_, F_SETFL, fcntl(side_, F_GETFL) | O_NONBLOCK);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (side_ >= 0) close(side_);
}

// The emulator's answers to queries go to the program as the terminal's
// input, after any keys meant to arrive first.
void PtySession::answer(std::string_view bytes) {
  if (!answer_queries_) return;
  if (!at_first_answer_) at_first_answer_ = termios_now();
  const std::string keys = std::exchange(keys_before_answer_, {});
  write_fully(master_, keys.data(), keys.size());
  write_fully(master_, bytes.data(), bytes.size());
}

void PtySession::send(std::string_view bytes) {
  write_fully(master_, bytes.data(), bytes.size());
  pump(std::chrono::milliseconds(0));
}

void PtySession::signal(int signal_number) {
  if (pid_ > 0 && !exited_) kill(pid_, signal_number);
}

bool PtySession::pump(std::chrono::milliseconds wait) {
  read_side_channel();
  bool got = false;
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) return got;
    char bytes[4096];
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) return got;
    got = true;
    output_.append(bytes, static_cast<std::size_t>(n));
    screen_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    timeout = 0;
  }
}

// Taken without waiting whenever the terminal is read. A test program's
// messages are far smaller than a pipe holds, so it never waits on this one.
void PtySession::read_side_channel() {
  if (side_ < 0) return;
  char bytes[4096];
  for (;;) {
    const ssize_t n = ::read(side_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    side_output_.append(bytes, static_cast<std::size_t>(n));
  }
}

void PtySession::reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  if (waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) exited_ = true;
}

bool PtySession::wait_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pump(std::chrono::milliseconds(0));
    if (condition()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pump(std::min(left, std::chrono::milliseconds(10)));
    reap(false);
  }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_.contains(text); }, timeout);
}

bool PtySession::wait_for_prompt(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until(
      [&] {
        const ScreenPos at = screen_.cursor();
        std::string before;
        for (int x = 0; x < at.col; ++x) {
          const std::string cell = screen_.cell_text(at.row, x);
          before += cell.empty() ? " " : cell;
        }
        return before.ends_with(text);
      },
      timeout);
}

bool PtySession::wait_exit(std::chrono::milliseconds timeout) {
  const bool ended = wait_until(
      [&] {
        reap(false);
        return exited_;
      },
      timeout);
  // Whatever the program wrote is in the pty by now.
  while (ended && pump(std::chrono::milliseconds(0))) {
  }
  return ended;
}

bool PtySession::wait_for_raw_mode(std::chrono::milliseconds timeout) {
  return wait_until([&] { return (termios_now().c_lflag & ICANON) == 0; }, timeout);
}

bool PtySession::wait_until_polling(std::chrono::milliseconds timeout) {
  // The first field of /proc/<pid>/syscall is the number of the system call
  // the process is blocked in ("running" while it runs): poll is 7 and ppoll
  // 271 on x86-64.
  const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
  return wait_until(
      [&] {
        std::ifstream file(path);
        std::string number;
        file >> number;
        return number == "7" || number == "271";
      },
      timeout);
}

void PtySession::settle(std::chrono::milliseconds quiet) {
  while (pump(quiet)) {
  }
}

int PtySession::exit_code() const {
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int PtySession::exit_signal() const {
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

termios PtySession::termios_now() const {
  termios now{};
  tcgetattr(master_, &now);
  return now;
}

bool PtySession::termios_restored() const {
  return same_termios(termios_now(), before_);
}

bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace testing_support
