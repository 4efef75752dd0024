/*
 * Starts a host with its standard output and standard error on two pipes and gathers both. There
 * is no reader thread: the pipes are read by read_available, which the two waits call, so lines()
 * and standard_output() show what had been read by the last wait. wait_exit reaps the child and
 * sets exited_, after which neither it nor the destructor uses the process id again.
 */
#include "tests/support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "tests/support/child_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/private_runtime_directory.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/target_program.h"

namespace testing_support {

using Clock = std::chrono::steady_clock;

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, std::chrono::milliseconds patience)
    : patience_(patience) {
  private_runtime_directory();
  // Everything the child needs is built before the fork.
  std::vector<std::string> argv_strings = program_command(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = environment_with(env);
  // Allocating after the fork could hang the child, if another thread of the test held the heap's
  // lock at that moment.
  std::vector<char*> argv = exec_array(argv_strings);
  std::vector<char*> envp = exec_array(env_strings);
  int log_fds[2];
  int out_fds[2];
  // Close-on-exec keeps these descriptors out of other programs the test starts; the copies dup2
  // makes lack the flag, so the host keeps its descriptors 1 and 2.
  if (::pipe2(log_fds, O_CLOEXEC) != 0 || ::pipe2(out_fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  // Taken before the fork, as getpid in the child would give the child's own id.
  const pid_t test = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    end_with_parent(test);
    ::dup2(out_fds[1], STDOUT_FILENO);
    ::dup2(log_fds[1], STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(log_fds[1]);
  ::close(out_fds[1]);
  log_ = log_fds[0];
  out_ = out_fds[0];
}

HostProcess::~HostProcess() {
  if (!exited_) {
    ::kill(pid_, SIGTERM);
    // The wait goes on emptying the pipes, so a host writing its last lines is not held up by a
    // full one.
    if (!wait_exit(std::chrono::milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string log;
  for (const std::string& line : lines_) log += line + "\n";
  fail_on_sanitizer_report(log + partial_, "the host's log");
  ::close(log_);
  ::close(out_);
}

void HostProcess::read_available(int wait_ms) {
  pollfd p[2] = {{log_, POLLIN, 0}, {out_, POLLIN, 0}};
  if (::poll(p, 2, wait_ms) <= 0) return;
  char buffer[4096];
  if (p[1].revents & POLLIN) {
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n > 0) out_text_.append(buffer, static_cast<std::size_t>(n));
  }
  if (!(p[0].revents & POLLIN)) return;
  const ssize_t n = ::read(log_, buffer, sizeof buffer);
  if (n <= 0) return;
  partial_.append(buffer, static_cast<std::size_t>(n));
  std::size_t end;
  // A read may end anywhere in a line: when "ready", a line end and "que" have come, "ready" is
  // stored and "que" stays in partial_ for the next read.
  while ((end = partial_.find('\n')) != std::string::npos) {
    // A Windows host's standard error ends its lines with CR LF.
    const std::size_t cut = end > 0 && partial_[end - 1] == '\r' ? end - 1 : end;
    lines_.push_back(partial_.substr(0, cut));
    partial_.erase(0, end + 1);
  }
}

bool HostProcess::wait_for_line(const std::string& prefix,
                                std::optional<std::chrono::milliseconds> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(patience_);
  for (;;) {
    // Lines read before the call count too, and they are looked at before the deadline, so a line
    // already there succeeds even with a timeout of zero.
    for (const std::string& line : lines_)
      if (line.rfind(prefix, 0) == 0) return true;
    if (Clock::now() >= deadline) return false;
    read_available(20);
  }
}

bool HostProcess::wait_exit(std::optional<std::chrono::milliseconds> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(2 * patience_);
  while (!exited_) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (Clock::now() >= deadline) return false;
    read_available(20);
  }
  // Whatever the host wrote before it ended.
  for (int k = 0; k < 10; ++k) read_available(0);
  return true;
}

int HostProcess::exit_code() const {
  // A host ended by a signal and one still running both give -1.
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace testing_support
