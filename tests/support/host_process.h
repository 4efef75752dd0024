// sectorsum-host run as a child process for the end-to-end tests, in the
// test process's own rendezvous directory: its log lines (standard error) are
// read back, what it writes on standard output is kept apart, and it is ended
// when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class HostProcess {
 public:
  // `env`: variables ("NAME=value") set for the host beside the test's own.
  // `patience`: how long a wait given no time of its own waits for a line;
  // for the end, twice that.
  HostProcess(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {},
              std::chrono::milliseconds patience = std::chrono::milliseconds(5000));
  ~HostProcess();  // a host still running gets SIGTERM, then SIGKILL
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // True once a log line starting with `prefix` has come.
  bool wait_for_line(const std::string& prefix,
                     std::optional<std::chrono::milliseconds> timeout = {});
  bool wait_exit(std::optional<std::chrono::milliseconds> timeout = {});
  // Exit code after a normal end, -1 otherwise.
  int exit_code() const;
  // Every complete log line so far.
  const std::vector<std::string>& lines() const { return lines_; }
  // Everything the host wrote on standard output so far.
  const std::string& standard_output() const { return out_text_; }
  pid_t pid() const { return pid_; }

 private:
  void read_available(int wait_ms);

  std::chrono::milliseconds patience_;
  pid_t pid_ = -1;
  int log_ = -1;
  int out_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string partial_;
  std::vector<std::string> lines_;
  std::string out_text_;
};

}  // namespace testing_support
