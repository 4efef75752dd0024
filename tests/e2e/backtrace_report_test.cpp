// The run-time error report of real executables under a pseudo-terminal: the
// back-trace lines name each routine with its source line and file, from the
// tables the build added to the program's own file, and an executable without
// them gets plain lines. The programs leave their console screen on
// descriptor 3 at the exit; the expected lines are found in the sources by
// their marker comments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kReportSource = (kSourceRoot / "tests/programs/backtrace_report.cpp").string();
const std::string kEntrySource = (kSourceRoot / "runtime/entry.cpp").string();

struct ProgramRun {
  int exit_code = -1;
  std::vector<std::string> screen;
};

// Runs the program on a 256-column pseudo-terminal (a line of 255 characters
// fits a row) with descriptor 3 as a pipe for its screen.
ProgramRun run_on_terminal(const std::string& program, const std::vector<std::string>& args) {
  int screen_pipe[2];
  if (pipe(screen_pipe) != 0) throw std::runtime_error("pipe");
  winsize size{};
  size.ws_col = 256;
  size.ws_row = 40;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) {
    close(screen_pipe[0]);
    dup2(screen_pipe[1], 3);
    if (screen_pipe[1] != 3) close(screen_pipe[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(screen_pipe[1]);

  std::string screen_bytes;
  bool screen_open = true;
  bool terminal_open = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((screen_open || terminal_open) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{screen_pipe[0], POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(fds, 2, 100) < 0) break;
    char buffer[4096];
    if (screen_open && (fds[0].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(screen_pipe[0], buffer, sizeof buffer);
      if (n > 0)
        screen_bytes.append(buffer, static_cast<std::size_t>(n));
      else
        screen_open = false;
    }
    if (terminal_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        terminal_open = false;
      } else if (std::string_view(buffer, static_cast<std::size_t>(n)).find("\x1b[6n") !=
                 std::string_view::npos) {
        // A terminal answers a request for the cursor position.
        [[maybe_unused]] const ssize_t w = write(master, "\x1b[1;1R", 6);
      }
    }
  }
  ProgramRun run;
  int status = 0;
  if (screen_open || terminal_open) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  close(screen_pipe[0]);
  close(master);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::istringstream rows(screen_bytes);
  for (std::string row; std::getline(rows, row);) run.screen.push_back(row);
  return run;
}

// From the header row to the first empty row after it, that one included.
std::vector<std::string> report_of(const ProgramRun& run) {
  std::vector<std::string> report;
  bool in_report = false;
  for (const std::string& row : run.screen) {
    if (!in_report && row.rfind("Runtime error ", 0) == 0) in_report = true;
    if (!in_report) continue;
    report.push_back(row);
    if (row.empty()) break;
  }
  return report;
}

// The number of the source line that holds `marker`.
int line_of(const std::string& source, const std::string& marker) {
  std::ifstream in(source);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number)
    if (text.find(marker) != std::string::npos) return number;
  ADD_FAILURE() << marker << " not found in " << source;
  return 0;
}

struct Expected {
  std::string function;
  std::string source;
  std::string marker;
};

// "  $" and 8 hex digits, then what was expected of the address.
void expect_line(const std::string& line, const Expected& e) {
  static const std::regex address("  \\$[0-9A-F]{8}");
  ASSERT_GE(line.size(), 11u) << line;
  EXPECT_TRUE(std::regex_match(line.substr(0, 11), address)) << line;
  EXPECT_EQ(line.substr(11), "  " + e.function + ",  line " +
                                 std::to_string(line_of(e.source, e.marker)) + " of " + e.source);
}

std::string program(const std::string& name) {
  return std::string(SECTORSUM_TEST_PROGRAMS) + "/" + name;
}

struct Scenario {
  const char* argument;
  int error;
  std::vector<Expected> lines;  // from the error address on
};

std::vector<Expected> deep_lines() {
  // On a terminal the walk stops after 9 caller lines.
  std::vector<Expected> lines = {{"DEEP", kReportSource, "@deep-check"}};
  for (int k = 0; k < 9; ++k) lines.push_back({"DEEP", kReportSource, "@recurse"});
  return lines;
}

TEST(BacktraceReport, EachLineNamesTheRoutineItsLineAndItsFile) {
  const Expected entry = {"EXE_ENTRY", kEntrySource, "asm volatile("};
  const Scenario scenarios[] = {
      {"io",
       106,
       {{"FAILINGCHECK", kReportSource, "@io-check"}, {"main", kReportSource, "@call-io"}, entry}},
      {"run",
       205,
       {{"READNUMBER", kReportSource, "@run-error"},
        {"ENTRYSTAGE", kReportSource, "@call-read"},
        {"main", kReportSource, "@call-stage"},
        entry}},
      {"deep", 106, deep_lines()},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.argument);
    const ProgramRun run = run_on_terminal(program("tp_backtrace_report"), {s.argument});
    EXPECT_EQ(run.exit_code, s.error);
    const std::vector<std::string> report = report_of(run);
    ASSERT_EQ(report.size(), s.lines.size() + 2) << ::testing::PrintToString(run.screen);
    const std::regex header("Runtime error " + std::to_string(s.error) + " at \\$([0-9A-F]{8})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(report[0], m, header)) << report[0];
    // The first line is the error address itself.
    EXPECT_EQ(report[1].substr(0, 11), "  $" + m[1].str());
    for (std::size_t k = 0; k < s.lines.size(); ++k) expect_line(report[k + 1], s.lines[k]);
    EXPECT_EQ(report.back(), "");
  }
}

TEST(BacktraceReport, AnExecutableWithoutTheTablesHasPlainLines) {
  const ProgramRun run = run_on_terminal(program("tp_backtrace_plain"), {});
  EXPECT_EQ(run.exit_code, 106);
  const std::vector<std::string> report = report_of(run);
  ASSERT_EQ(report.size(), 5u) << ::testing::PrintToString(run.screen);
  EXPECT_TRUE(std::regex_match(report[0], std::regex("Runtime error 106 at \\$[0-9A-F]{8}")));
  for (std::size_t k = 1; k + 1 < report.size(); ++k)
    EXPECT_TRUE(std::regex_match(report[k], std::regex("  \\$[0-9A-F]{8}"))) << report[k];
  EXPECT_EQ(report.back(), "");
}

}  // namespace
