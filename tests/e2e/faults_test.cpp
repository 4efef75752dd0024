// The fault programs run on a pseudo-terminal, as a person starts them. Each
// tells the test, on descriptor 3, the addresses of marks in its code and, at
// the exit, the console screen it left; the report is read from that screen
// and its addresses are placed against the marks. The pty's own mode is
// compared before and after the run: whatever the program did to the tty, it
// has to be put back on every way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Report {
  int number = 0;
  std::uintptr_t address = 0;
  std::vector<std::uintptr_t> callers;  // the lines after the address line
  bool ends_with_empty_line = false;
  std::string text_before;  // what stood on the header's row before it
};

struct ProgramRun {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  std::map<std::string, std::uintptr_t> marks;
  std::vector<std::string> told;
  std::vector<std::string> screen;
  bool screen_complete = false;
  termios mode_before{};
  termios mode_after{};

  std::uintptr_t mark(const std::string& name) const {
    const auto it = marks.find(name);
    EXPECT_NE(it, marks.end()) << "no mark " << name;
    return it == marks.end() ? 0 : it->second;
  }

  bool screen_has(const std::string& row) const {
    for (const auto& r : screen)
      if (r == row) return true;
    return false;
  }

  // The screen's rows with the rows that a line filled to the right edge
  // joined to the row it wrapped onto: symbolic report lines are longer than
  // the window is wide.
  std::vector<std::string> lines() const {
    constexpr std::size_t kWidth = 80;
    std::vector<std::string> out;
    bool continues = false;
    for (const auto& row : screen) {
      if (continues)
        out.back() += row;
      else
        out.push_back(row);
      continues = row.size() == kWidth;
    }
    return out;
  }

  std::optional<Report> report() const {
    const std::vector<std::string> screen = lines();
    static const std::regex header("^(.*)Runtime error ([0-9]+) at \\$([0-9A-F]{8})$");
    // A line may go on with the routine, line and source that the program's
    // debug tables give for the address.
    static const std::regex line("^  \\$([0-9A-F]{8})(  .*|, .*| line .*| of .*)?$");
    for (std::size_t y = 0; y < screen.size(); ++y) {
      std::smatch m;
      if (!std::regex_match(screen[y], m, header)) continue;
      Report r;
      r.text_before = m[1];
      r.number = std::stoi(m[2]);
      r.address = std::stoul(m[3], nullptr, 16);
      std::size_t k = y + 1;
      std::smatch l;
      if (k >= screen.size() || !std::regex_match(screen[k], l, line)) return std::nullopt;
      if (std::stoul(l[1], nullptr, 16) != r.address) return std::nullopt;
      for (++k; k < screen.size() && std::regex_match(screen[k], l, line); ++k)
        r.callers.push_back(std::stoul(l[1], nullptr, 16));
      r.ends_with_empty_line = k < screen.size() && screen[k].empty();
      return r;
    }
    return std::nullopt;
  }
};

void take_test_line(ProgramRun& run, const std::string& line) {
  if (line.rfind("mark ", 0) == 0) {
    const auto blank = line.find(' ', 5);
    run.marks[line.substr(5, blank - 5)] = std::stoull(line.substr(blank + 1), nullptr, 16);
  } else if (line.rfind("|", 0) == 0) {
    run.screen.push_back(line.substr(1));
  } else if (line == "end of screen") {
    run.screen_complete = true;
  } else {
    run.told.push_back(line);
  }
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

// Runs a test program on a new pty of 80 x 25. `key_at_prompt`, when given, is
// typed once the program says it waits at its prompt.
ProgramRun run_program(const std::string& name, const char* key_at_prompt = nullptr) {
  ProgramRun run;
  const std::string path = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_" + name;
  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  tcgetattr(slave, &run.mode_before);
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    close(channel[0]);
    if (login_tty(slave) != 0) _exit(126);
    if (channel[1] != 3) {
      dup2(channel[1], 3);
      close(channel[1]);
    }
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The slave stays open here, so that its mode can still be read after the
  // program has gone.
  close(channel[1]);

  std::string pending;
  bool key_sent = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool channel_open = true;
  while (channel_open && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master, POLLIN, 0}, {channel[0], POLLIN, 0}};
    if (poll(fds, 2, 200) <= 0) continue;
    char bytes[4096];
    // The terminal's output is drained so that the program never blocks on
    // a full pty.
    if (fds[0].revents & POLLIN) {
      const ssize_t drained = read(master, bytes, sizeof bytes);
      static_cast<void>(drained);
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(channel[0], bytes, sizeof bytes);
      if (n <= 0) {
        channel_open = false;
      } else {
        pending.append(bytes, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
          take_test_line(run, pending.substr(0, end));
          pending.erase(0, end + 1);
        }
      }
    }
    if (key_at_prompt && !key_sent && !run.told.empty() && run.told.back() == "at the prompt") {
      const ssize_t typed =
          write(master, key_at_prompt, std::char_traits<char>::length(key_at_prompt));
      key_sent = typed > 0;
    }
  }
  if (channel_open) {
    ADD_FAILURE() << name << " did not end in time";
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.exited = WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  tcgetattr(slave, &run.mode_after);
  close(channel[0]);
  close(slave);
  close(master);
  return run;
}

void expect_tty_restored(const ProgramRun& run) {
  EXPECT_TRUE(run.screen_complete) << "the exit hooks did not run";
  EXPECT_TRUE(same_mode(run.mode_before, run.mode_after)) << "the tty mode was not put back";
}

struct SingleFault {
  const char* program;
  int number;
};

void PrintTo(const SingleFault& c, std::ostream* os) {
  *os << c.program;
}

class SingleFaultTest : public ::testing::TestWithParam<SingleFault> {};

// The report's address is the faulting instruction itself, which lies between
// the marks around the faulting statement, and the first caller line is the
// return point behind the call of the faulting procedure.
TEST_P(SingleFaultTest, StopsWithTheNumberAtTheFaultingInstruction) {
  const SingleFault& c = GetParam();
  const ProgramRun run = run_program(c.program);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, c.number);
  const auto report = run.report();
  ASSERT_TRUE(report.has_value()) << "no report on the screen";
  EXPECT_EQ(report->number, c.number);
  EXPECT_GE(report->address, run.mark("fault_begins"));
  EXPECT_LT(report->address, run.mark("fault_ends"));
  ASSERT_FALSE(report->callers.empty());
  EXPECT_EQ(report->callers.front(), run.mark("call_returns"));
  EXPECT_TRUE(report->ends_with_empty_line);
  expect_tty_restored(run);
}

INSTANTIATE_TEST_SUITE_P(Faults, SingleFaultTest,
                         ::testing::Values(SingleFault{"fault_null_write", 216},
                                           SingleFault{"fault_integer_divide", 200},
                                           SingleFault{"fault_double_divide", 200},
                                           SingleFault{"fault_illegal_instruction", 216},
                                           SingleFault{"fault_privileged", 218},
                                           SingleFault{"fault_deferred_overflow", 205}),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(DeferredOverflowTest, IsReportedAtTheNextX87InstructionAfterWhatCameBetween) {
  const ProgramRun run = run_program("fault_deferred_overflow");
  const auto report = run.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->number, 205);
  EXPECT_FALSE(report->address >= run.mark("store_begins") &&
               report->address < run.mark("store_ends"))
      << "reported at the store";
  // The line written between the store and the load stands above the report,
  // and the store left the double as it was.
  std::size_t between = run.screen.size();
  std::size_t header = run.screen.size();
  for (std::size_t y = 0; y < run.screen.size(); ++y) {
    if (run.screen[y] == "after the store, the double unchanged") between = y;
    if (run.screen[y].rfind("Runtime error 205", 0) == 0) header = y;
  }
  EXPECT_LT(between, header);
  EXPECT_FALSE(run.screen_has("after the load"));
}

std::string bits_of(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

TEST(UnderflowTest, ResultsBelowTheNormalRangePassQuietly) {
  const ProgramRun run = run_program("fault_underflow");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(run.report().has_value());
  const double subnormal = 1e-310;
  ASSERT_LT(subnormal, DBL_MIN);
  EXPECT_TRUE(run.screen_has("subnormal " + bits_of(subnormal)));
  EXPECT_TRUE(run.screen_has("zero      " + bits_of(0.0)));
  EXPECT_TRUE(run.screen_has("reloaded  " + bits_of(subnormal)));
  EXPECT_TRUE(run.screen_has("quotient  " + bits_of(DBL_MIN / 3.0)));
  expect_tty_restored(run);
}

// The stack check stops the recursion: the address is a point inside the
// check, and the first caller is the procedure being entered.
TEST(StackOverflowTest, UnboundedRecursionStopsInTheStackCheck) {
  const ProgramRun run = run_program("fault_recursion");
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 202);
  const auto report = run.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->number, 202);
  EXPECT_GT(report->address, run.mark("stack_check"));
  EXPECT_LT(report->address, run.mark("stack_check") + 0x100);
  ASSERT_GE(report->callers.size(), 2u);
  EXPECT_EQ(report->callers[0], run.mark("check_returns"));
  EXPECT_EQ(report->callers[1], run.mark("recursion_returns"));
  // On a character device the walk ends after 9 caller lines.
  EXPECT_EQ(report->callers.size(), 9u);
  EXPECT_TRUE(report->ends_with_empty_line);
  expect_tty_restored(run);
}

// Without a stack check the stack itself runs out; the stop then runs on a
// stack of its own and reports the faulting instruction in the procedure.
TEST(StackOverflowTest, RunningOutOfStackStopsAtTheFaultingInstruction) {
  const ProgramRun run = run_program("fault_stack_overflow");
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 202);
  const auto report = run.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->number, 202);
  EXPECT_GE(report->address, run.mark("deep_begins"));
  EXPECT_LT(report->address, run.mark("deep_ends"));
  ASSERT_FALSE(report->callers.empty());
  EXPECT_EQ(report->callers.front(), run.mark("deep_returns"));
  EXPECT_TRUE(report->ends_with_empty_line);
  expect_tty_restored(run);
}

TEST(InterruptTest, CtrlCAtAPromptStopsWith217) {
  const ProgramRun run = run_program("fault_interrupt", "\x03");
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 217);
  const auto report = run.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->number, 217);
  // Nothing was typed: the report begins behind the prompt, where the cursor
  // stood.
  EXPECT_EQ(report->text_before, "Name? ");
  EXPECT_FALSE(report->callers.empty());
  EXPECT_TRUE(report->ends_with_empty_line);
  expect_tty_restored(run);
}

TEST(WaitingLimitTest, AFaultBeyondSixteenWaitingTakesTheDefaultAction) {
  const ProgramRun run = run_program("fault_waiting_limit");
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_FALSE(run.report().has_value());
  expect_tty_restored(run);
}

}  // namespace
