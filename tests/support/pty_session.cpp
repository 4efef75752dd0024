#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "platform/linux/process/write_all.h"
#include "tests/support/child_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/private_runtime_directory.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/target_program.h"

namespace testing_support {
namespace {

// The tty takes typed keys in as they arrive, in its mode of the moment; once
// their echo is out they are held in its queue.
void type_before_start(int master, std::string_view keys, VtermScreen& screen) {
  platform::write_all(master, keys.data(), keys.size());
  bool echoed = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, echoed ? 50 : 1000) <= 0) return;
    char bytes[4096];
    const ssize_t n = ::read(master, bytes, sizeof bytes);
    if (n <= 0) return;
    screen.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    echoed = true;
  }
}

// The job-control shell, in the child that became the session leader: the
// program runs as its job in a process group of its own, in the terminal's
// foreground; the shell takes the foreground back while the job is stopped and
// gives it back with SIGCONT on the test's word, as `fg` does. The shell
// reports the job's pid, then each stop and the end with the wait status.
[[noreturn]] void run_job_shell(char** argv, char** envp, int reports, int commands) {
  const int tty = STDERR_FILENO;  // always the terminal
  ::signal(SIGTTOU, SIG_IGN);     // for the shell's own tcsetpgrp()
  const pid_t shell = getpid();
  const pid_t job = fork();
  if (job == 0) {
    testing_support::end_with_parent(shell);
    close(reports);
    close(commands);
    setpgid(0, 0);
    tcsetpgrp(tty, getpid());
    ::signal(SIGTTOU, SIG_DFL);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(tty, job);
  platform::write_all(reports, &job, sizeof job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    char report[1 + sizeof status];
    report[0] = WIFSTOPPED(status) ? 'S' : 'X';
    std::memcpy(report + 1, &status, sizeof status);
    platform::write_all(reports, report, sizeof report);
    if (!WIFSTOPPED(status)) _exit(0);
    tcsetpgrp(tty, getpgrp());
    char command;
    if (read(commands, &command, 1) != 1) {
      kill(job, SIGKILL);
      _exit(1);
    }
    tcsetpgrp(tty, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

PtySession::PtySession(PtyOptions options)
    : answer_queries_(options.answer_queries),
      wait_timeout_(options.wait_timeout),
      keyboard_protocol_(options.keyboard_protocol),
      keys_before_answer_(options.keys_before_answer),
      screen_(options.rows, options.cols),
      program_(options.program) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  tcgetattr(slave_, &before_);
  stty_before_ = stty_settings();
  screen_.feed(options.earlier_output);
  if (!options.keys_before_start.empty())
    type_before_start(master_, options.keys_before_start, screen_);
  screen_.on_answer([this](std::string_view bytes) { answer(bytes); });

  // Everything the child needs is built before the fork. The program finds
  // only the hosts of this test process.
  private_runtime_directory();
  std::vector<std::string> argv_strings = program_command(options.program);
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = environment_with(options.env);
  std::vector<char*> argv = exec_array(argv_strings);
  std::vector<char*> envp = exec_array(env_strings);
  const char* stdin_file = options.stdin_file.empty() ? nullptr : options.stdin_file.c_str();
  const char* stdout_file = options.stdout_file.empty() ? nullptr : options.stdout_file.c_str();
  int side_pipe[2] = {-1, -1};
  if (options.side_channel && pipe2(side_pipe, O_CLOEXEC) != 0) return;
  int reports[2] = {-1, -1};
  int commands[2] = {-1, -1};
  if (options.job_control && (pipe2(reports, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0))
    return;

  const std::vector<int> ignored = options.ignored_signals;
  started_ = Clock::now();
  const pid_t test = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    end_with_parent(test);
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
    // No core file of a test program in the developer's directories.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP}) ::signal(s, SIG_DFL);
    for (int s : ignored) ::signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.job_control) {
      close(reports[0]);
      close(commands[1]);
      run_job_shell(argv.data(), envp.data(), reports[1], commands[0]);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.job_control) {
    close(reports[1]);
    close(commands[0]);
    shell_pid_ = pid_;
    job_reports_ = reports[0];
    job_commands_ = commands[1];
    pid_t job = -1;
    if (read(job_reports_, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) job = -1;
    pid_ = job;
    fcntl(job_reports_, F_SETFL, fcntl(job_reports_, F_GETFL) | O_NONBLOCK);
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
  // What the program wrote last counts too.
  if (master_ >= 0) pump(std::chrono::milliseconds(0));
  fail_on_sanitizer_report(output_, program_);
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (shell_pid_ > 0) {
    kill(shell_pid_, SIGKILL);
    waitpid(shell_pid_, nullptr, 0);
  }
  if (job_reports_ >= 0) close(job_reports_);
  if (job_commands_ >= 0) close(job_commands_);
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
  platform::write_all(master_, keys.data(), keys.size());
  platform::write_all(master_, bytes.data(), bytes.size());
}

void PtySession::send(std::string_view bytes) {
  platform::write_all(master_, bytes.data(), bytes.size());
  pump(std::chrono::milliseconds(0));
}

void PtySession::send_after(std::chrono::milliseconds delay, std::string_view bytes) {
  later_.push_back(LaterSend{Clock::now() + delay, std::string(bytes)});
}

void PtySession::send_due() {
  const auto now = Clock::now();
  for (auto it = later_.begin(); it != later_.end();) {
    if (it->at <= now) {
      platform::write_all(master_, it->bytes.data(), it->bytes.size());
      it = later_.erase(it);
    } else {
      ++it;
    }
  }
}

bool PtySession::sends_done(Timeout timeout) {
  return wait_until([&] { return later_.empty(); }, timeout);
}

void PtySession::type_kitty_keys(std::string_view keys, std::chrono::milliseconds held) {
  for (const char key : keys) {
    const std::string code = std::to_string(static_cast<unsigned char>(key));
    // Enter types no text; a text key carries its text in the third field.
    const std::string press =
        key == '\r' ? "\x1b[" + code + "u" : "\x1b[" + code + ";;" + code + "u";
    send(press);
    send_after(held, "\x1b[" + code + ";1:3u");
  }
}

std::string PtySession::unread_input() {
  pump(std::chrono::milliseconds(0));
  // In line editing the tty gives out only whole lines: out of it for the
  // read, then back.
  termios mode{};
  tcgetattr(slave_, &mode);
  termios raw = mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char bytes[4096];
  for (;;) {
    const ssize_t n = ::read(slave_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    unread.append(bytes, static_cast<std::size_t>(n));
  }
  tcsetattr(slave_, TCSANOW, &mode);
  return unread;
}

void PtySession::signal(int signal_number) {
  if (pid_ > 0 && !exited_) kill(pid_, signal_number);
}

void PtySession::print_on_terminal(std::string_view bytes) {
  platform::write_all(slave_, bytes.data(), bytes.size());
  pump(std::chrono::milliseconds(0));
}

void PtySession::resize(int rows, int cols) {
  screen_.resize(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

bool PtySession::wait_stopped(Timeout timeout) {
  return wait_until(
      [&] {
        reap(false);
        return stopped_;
      },
      timeout);
}

void PtySession::resume() {
  if (!stopped_ || job_commands_ < 0) return;
  stopped_ = false;
  platform::write_all(job_commands_, "f", 1);
}

// A kitty-capable terminal answers the query for its flags before anything
// asked after it.
void PtySession::answer_keyboard_query(std::string_view output) {
  if (!keyboard_protocol_ || output.find("\x1b[?u") == std::string_view::npos) return;
  platform::write_all(master_, "\x1b[?0u", 5);
}

bool PtySession::pump(std::chrono::milliseconds wait) {
  send_due();
  read_side_channel();
  bool got = false;
  int timeout = static_cast<int>(wait.count());
  // A send that falls due meanwhile is not kept waiting for output.
  for (const LaterSend& later : later_) {
    const auto until = std::chrono::ceil<std::chrono::milliseconds>(later.at - Clock::now());
    timeout = std::clamp(static_cast<int>(until.count()), 0, timeout);
  }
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
    answer_keyboard_query(std::string_view(bytes, static_cast<std::size_t>(n)));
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
  if (shell_pid_ > 0) {
    read_job_reports(block);
    return;
  }
  if (waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) exited_ = true;
}

// The shell's reports, 'S' or 'X' and a wait status each.
void PtySession::read_job_reports(bool block) {
  constexpr std::size_t kReport = 1 + sizeof(int);
  char report[kReport];
  for (;;) {
    if (block) {
      pollfd p{job_reports_, POLLIN, 0};
      poll(&p, 1, -1);
    }
    const ssize_t n = ::read(job_reports_, report, kReport);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(kReport)) return;
    int status = 0;
    std::memcpy(&status, report + 1, sizeof status);
    if (report[0] == 'S') {
      stopped_ = true;
      if (block) continue;
      return;
    }
    status_ = status;
    exited_ = true;
    waitpid(shell_pid_, nullptr, 0);
    shell_pid_ = -1;
    return;
  }
}

bool PtySession::wait_until(const std::function<bool()>& condition, Timeout timeout) {
  const auto deadline = Clock::now() + timeout.value_or(wait_timeout_);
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

bool PtySession::wait_for_text(std::string_view text, Timeout timeout) {
  return wait_until([&] { return screen_.contains(text); }, timeout);
}

bool PtySession::wait_for_prompt(std::string_view text, Timeout timeout) {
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

bool PtySession::wait_exit(Timeout timeout) {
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

bool PtySession::wait_for_raw_mode(Timeout timeout) {
  return wait_until([&] { return (termios_now().c_lflag & ICANON) == 0; }, timeout);
}

bool PtySession::wait_until_polling(Timeout timeout) {
  // The first field of /proc/<pid>/syscall is the number of the system call
  // the process is blocked in ("running" while it runs), in the numbering of
  // the kernel's own processor: poll is 7 and ppoll 271 on x86-64, ppoll 73
  // on AArch64 (which has no poll). A program under qemu-user is the
  // emulator, an x86-64 process, to the kernel.
  const bool aarch64_kernel = SECTORSUM_TESTS_FOR_AARCH64 && !tests_run_under_emulator();
  const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
  return wait_until(
      [&] {
        std::ifstream file(path);
        std::string number;
        file >> number;
        return aarch64_kernel ? number == "73" : number == "7" || number == "271";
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

std::string PtySession::stty_settings() const {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t test = getpid();
  const pid_t child = fork();
  if (child == 0) {
    end_with_parent(test);
    dup2(slave_, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string settings;
  char bytes[512];
  for (;;) {
    const ssize_t n = ::read(out[0], bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    settings.append(bytes, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "stty failed";
  return settings;
}

bool PtySession::termios_restored() const {
  return same_termios(termios_now(), before_);
}

bool PtySession::wait_for_tty_mode_back(Timeout timeout) {
  return wait_until([&] { return termios_restored(); }, timeout);
}

bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace testing_support
