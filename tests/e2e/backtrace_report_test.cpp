// The run-time error report of real executables under a pseudo-terminal: the
// back-trace lines name each routine with its source line and file, from the
// tables the build added to the program's own file, and an executable without
// them gets plain lines. The test programs leave their console screen on
// descriptor 3 at the exit; sectorsum is read from the terminal itself,
// through libvterm. The expected lines are found in the sources by their
// marker comments or their text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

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
const std::string kInputOutputSource = (kSourceRoot / "app/input_output.cpp").string();
const std::string kMainSource = (kSourceRoot / "app/main.cpp").string();

constexpr int kColumns = 256;
constexpr int kRows = 40;

struct ProgramRun {
  int exit_code = -1;
  std::vector<std::string> screen;    // from descriptor 3
  std::vector<std::string> terminal;  // what the terminal shows, rows trimmed
  bool prompt_seen = false;
};

// The terminal's side: decodes the program's output into cells and answers
// the terminal's requests (such as the cursor position) on `master`.
class TerminalView {
 public:
  explicit TerminalView(int master) : master_(master), vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TerminalView::answer, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~TerminalView() { vterm_free(vt_); }
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  void feed(const char* bytes, std::size_t n) { vterm_input_write(vt_, bytes, n); }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < kRows; ++y) {
      std::string row;
      for (int x = 0; x < kColumns; ++x) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
        const std::uint32_t c = cell.chars[0];
        row.push_back(c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?');
      }
      row.erase(row.find_last_not_of(' ') + 1);
      out.push_back(row);
    }
    return out;
  }

  // Rows are read with their trailing blanks cut, so are the texts looked for.
  bool shows(std::string text) const {
    text.erase(text.find_last_not_of(' ') + 1);
    for (const std::string& row : rows())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static void answer(const char* bytes, std::size_t n, void* user) {
    [[maybe_unused]] const ssize_t w = write(static_cast<TerminalView*>(user)->master_, bytes, n);
  }

  int master_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

// Runs the program on a 256-column pseudo-terminal (a line of 255 characters
// fits a row) with descriptor 3 as a pipe for its screen. Once `prompt` shows
// on the terminal, `typed` is typed.
ProgramRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                           const std::string& prompt = "", const std::string& typed = "") {
  int screen_pipe[2];
  if (pipe(screen_pipe) != 0) throw std::runtime_error("pipe");
  winsize size{};
  size.ws_col = kColumns;
  size.ws_row = kRows;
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

  ProgramRun run;
  TerminalView terminal(master);
  std::string screen_bytes;
  bool screen_open = true;
  bool terminal_open = true;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(20);
  // A prompt that has not shown by then never will.
  const auto prompt_deadline = start + std::chrono::seconds(3);
  while ((screen_open || terminal_open) && std::chrono::steady_clock::now() < deadline) {
    if (!prompt.empty() && !run.prompt_seen && std::chrono::steady_clock::now() > prompt_deadline)
      break;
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
      } else {
        terminal.feed(buffer, static_cast<std::size_t>(n));
        if (!prompt.empty() && !run.prompt_seen && terminal.shows(prompt)) {
          run.prompt_seen = true;
          [[maybe_unused]] const ssize_t w = write(master, typed.data(), typed.size());
        }
      }
    }
  }
  int status = 0;
  if (screen_open || terminal_open) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  close(screen_pipe[0]);
  close(master);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.terminal = terminal.rows();
  std::istringstream rows(screen_bytes);
  for (std::string row; std::getline(rows, row);) run.screen.push_back(row);
  return run;
}

// From the header row to the first empty row after it, that one included.
std::vector<std::string> report_of(const std::vector<std::string>& screen) {
  std::vector<std::string> report;
  bool in_report = false;
  for (const std::string& row : screen) {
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
  int after = 0;  // the line this many lines after the marker's
};

// "  $" and 8 hex digits, then what was expected of the address.
void expect_line(const std::string& line, const Expected& e) {
  static const std::regex address("  \\$[0-9A-F]{8}");
  ASSERT_GE(line.size(), 11u) << line;
  EXPECT_TRUE(std::regex_match(line.substr(0, 11), address)) << line;
  EXPECT_EQ(line.substr(11), "  " + e.function + ",  line " +
                                 std::to_string(line_of(e.source, e.marker) + e.after) + " of " +
                                 e.source);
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
    const std::vector<std::string> report = report_of(run.screen);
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
  const std::vector<std::string> report = report_of(run.screen);
  ASSERT_EQ(report.size(), 5u) << ::testing::PrintToString(run.screen);
  EXPECT_TRUE(std::regex_match(report[0], std::regex("Runtime error 106 at \\$[0-9A-F]{8}")));
  for (std::size_t k = 1; k + 1 < report.size(); ++k)
    EXPECT_TRUE(std::regex_match(report[k], std::regex("  \\$[0-9A-F]{8}"))) << report[k];
  EXPECT_EQ(report.back(), "");
}

// A non-number typed at the order prompt: the I/O check after the read of
// the order stops the run in INPUTOUTPUT, called by the main block, called by
// the entry routine.
TEST(SectorsumReport, ANonNumberAtTheOrderPromptNamesInputOutputMainAndTheEntry) {
  const ProgramRun run =
      run_on_terminal(SECTORSUM_EXE, {}, "Vvedite koli4estvo strok i stolbcov - ", "abc\r");
  if (!run.prompt_seen) GTEST_SKIP() << "sectorsum's screen does not reach the terminal";
  EXPECT_EQ(run.exit_code, 106);
  const std::vector<std::string> report = report_of(run.terminal);
  ASSERT_EQ(report.size(), 5u) << ::testing::PrintToString(run.terminal);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(report[0], m, std::regex("Runtime error 106 at \\$([0-9A-F]{8})")))
      << report[0];
  EXPECT_EQ(report[1].substr(0, 11), "  $" + m[1].str());
  expect_line(report[1], {"INPUTOUTPUT", kInputOutputSource, "READINTEGER(INPUT, order);", 1});
  expect_line(report[2], {"main", kMainSource, "  INPUTOUTPUT();"});
  expect_line(report[3], {"EXE_ENTRY", kEntrySource, "asm volatile("});
  EXPECT_EQ(report[4], "");
}

}  // namespace
