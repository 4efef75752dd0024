// The terminal backend where terminals and users make things hard: modes an
// earlier program left on, keys typed before the program took the terminal,
// the kitty keyboard protocol, job control, the signals that end a process,
// and a terminal resized during the run. What a person would see is read back
// from libvterm; the tty mode from `stty -g`.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/error_report.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/pty_session.h"
#include "tests/support/target_program.h"

namespace {

using testing_support::answer;
using testing_support::element_prompt;
using testing_support::kOrderPrompt;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::screen_text;
using testing_support::ScreenPos;

const std::string kReadLine = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_read_line";
const std::string kScene = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_console_scene";

constexpr std::string_view kProtocolPush = "\x1b[>31u";
constexpr std::string_view kProtocolPop = "\x1b[<u";

int count_of(std::string_view text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

PtyOptions exercise(int rows, int cols) {
  return PtyOptions{.program = SECTORSUM_EXE, .env = {"LC_ALL=C"}, .rows = rows, .cols = cols};
}

// Every cell's text and colours.
std::vector<std::string> cells_of(const PtySession& s) {
  std::vector<std::string> cells;
  for (int y = 0; y < s.screen().height(); ++y) {
    std::string row;
    for (int x = 0; x < s.screen().width(); ++x) {
      const auto c = s.colours(y, x);
      const std::string t = s.screen().cell_text(y, x);
      row += (t.empty() ? " " : t) + "/" + std::to_string(c.foreground) + "," +
             std::to_string(c.background) + " ";
    }
    cells.push_back(row);
  }
  return cells;
}

// The exercise of order 3 on a 40 x 10 terminal: its prompts fill the
// window, its result scrolls it. The order is typed as 9, Left, 3:
// overwritten, not inserted. Keeps the screen at the last element prompt and
// the final one, cell by cell.
struct DialogueScreens {
  std::vector<std::string> at_last_prompt;
  std::vector<std::string> at_the_end;
};

::testing::AssertionResult run_order_three(PtySession& s, DialogueScreens& screens) {
  if (auto typed = answer(s, kOrderPrompt, "9\x1b[D3"); !typed) return typed;
  for (int k = 0; k < 9; ++k) {
    const std::string prompt = element_prompt(k / 3 + 1, k % 3 + 1);
    if (k == 8) {
      if (!s.wait_for_prompt(prompt)) return ::testing::AssertionFailure() << screen_text(s);
      s.settle();
      screens.at_last_prompt = cells_of(s);
    }
    if (auto typed = answer(s, prompt, std::to_string(k + 1)); !typed) return typed;
  }
  if (!s.wait_for_text("diagonalej")) return ::testing::AssertionFailure() << screen_text(s);
  s.settle();
  screens.at_the_end = cells_of(s);
  s.send("\r");
  if (!s.wait_exit()) return ::testing::AssertionFailure() << "no exit";
  return ::testing::AssertionSuccess();
}

// A mode left on by an earlier program changes nothing the dialogue shows:
// the screens equal those of a run in a terminal left as it should be. The
// modes are set back in the same write as the first prompt, so the first
// prompt's bytes follow them.
TEST(TerminalEdges, ModesLeftOnByAnEarlierProgramAreSetBack) {
  PtySession clean(exercise(10, 40));
  DialogueScreens expected;
  ASSERT_TRUE(run_order_three(clean, expected));
  ASSERT_EQ(clean.exit_code(), 0);

  const struct {
    const char* name;
    std::string leftover;
  } cases[] = {
      {"insert mode", "\x1b[4h"},
      {"a scroll region", "\x1b[2;5r"},
      {"origin mode in a scroll region", "\x1b[2;5r\x1b[?6h"},
      {"no auto-wrap", "\x1b[?7l"},
      {"colours", "\x1b[1;31;44m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = exercise(10, 40);
    options.earlier_output = c.leftover;
    PtySession s(options);
    DialogueScreens seen;
    ASSERT_TRUE(run_order_three(s, seen));
    EXPECT_EQ(seen.at_last_prompt, expected.at_last_prompt);
    EXPECT_EQ(seen.at_the_end, expected.at_the_end);
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
    const std::string& out = s.output();
    const std::size_t modes = out.find("\x1b[4l\x1b[?6l\x1b[r\x1b[?7h\x1b[0m");
    EXPECT_LT(modes, out.find("Vvedite"));  // npos when not sent at all
  }
}

// Keys typed before the program took the terminal: those the tty had queued
// under its own mode (which turned Enter's CR into LF) are read as typed, and
// a Ctrl+J typed once the program has the terminal is still Ctrl+J.
TEST(TerminalEdges, KeysTypedBeforeTheProgramTookTheTerminal) {
  const struct {
    const char* name;
    std::string before_start;
    std::string before_answer;
    std::string after_prompt;
    std::vector<std::string> rows;  // from the top
  } cases[] = {
      // The tty echoed "2" and the line end itself, before the program ran.
      {"Enter before start", "2\r", "", "", {"2", "> 2", "[2]"}},
      {"a line begun before start", "12", "", "3\r", {"12> 123", "[123]"}},
      {"Ctrl+J during the start-up query", "", "2\n", "3\r", {"> 2", "   3", "[2^J3]"}},
      {"Enter during the start-up query", "", "2\r", "", {"> 2", "[2]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options{.program = kReadLine};
    options.keys_before_start = c.before_start;
    options.keys_before_answer = c.before_answer;
    PtySession s(options);
    if (!c.after_prompt.empty()) {
      ASSERT_TRUE(s.wait_for_raw_mode());
      ASSERT_TRUE(s.wait_for_text(">"));
      s.send(c.after_prompt);
    }
    ASSERT_TRUE(s.wait_exit()) << screen_text(s);
    std::vector<std::string> expected = c.rows;
    expected.resize(25);
    EXPECT_EQ(s.rows(), expected);
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
  }
}

// The keyboard protocol is pushed only on a terminal that answered its query,
// and popped once for each push, however the run ends.
TEST(TerminalEdges, TheKeyboardProtocolIsPushedOnlyWhenAnsweredAndPoppedOnce) {
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered" : "not answered");
    PtyOptions options{.program = kReadLine};
    options.keyboard_protocol = answered;
    PtySession s(options);
    ASSERT_TRUE(s.wait_for_prompt("> "));
    s.send("7\r");
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.row(1), "[7]");
    const std::string& out = s.output();
    // The query goes out with the cursor-position query, first.
    EXPECT_EQ(out.find("\x1b[?u\x1b[6n"), 0u);
    EXPECT_EQ(count_of(out, kProtocolPush), answered ? 1 : 0);
    EXPECT_EQ(count_of(out, kProtocolPop), answered ? 1 : 0);
    EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
  }
}

// A terminal that reports key releases (the kitty protocol, with the flags
// the program pushes) sends each release when the key goes up, here 20 ms
// after its press, as with a quick typist. The run ends on the last Enter's
// press; it waits for that key's release and takes it, so that the shell
// after it reads nothing (it would show ";1:3u" and fail on the next command).
TEST(TerminalEdges, NoKeyReleaseIsLeftForTheShellAfterTheRun) {
  PtyOptions options = exercise(25, 80);
  options.keyboard_protocol = true;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_prompt(testing_support::kOrderPrompt));
  ASSERT_TRUE(s.wait_until([&] { return count_of(s.output(), kProtocolPush) == 1; }));
  s.type_kitty_keys("1\r");
  ASSERT_TRUE(s.wait_for_prompt(element_prompt(1, 1)));
  s.type_kitty_keys("5\r");
  ASSERT_TRUE(s.wait_for_text("glavnoj")) << screen_text(s);
  ASSERT_TRUE(s.sends_done());
  ASSERT_TRUE(s.wait_until_polling());
  s.type_kitty_keys("\r");
  ASSERT_TRUE(s.wait_exit());
  ASSERT_TRUE(s.sends_done());
  s.settle();
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.unread_input(), "");
  EXPECT_EQ(s.output().find("1:3u"), std::string::npos);
  EXPECT_EQ(count_of(s.output(), kProtocolPop), 1);
  EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
}

// The same for a run stopped by Ctrl+C: left Ctrl and C are both still down
// when the run ends; the stop waits for both releases.
TEST(TerminalEdges, NoKeyReleaseIsLeftForTheShellAfterCtrlC) {
  PtyOptions options = exercise(25, testing_support::kReportColumns);
  options.keyboard_protocol = true;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_prompt(testing_support::kOrderPrompt));
  ASSERT_TRUE(s.wait_until([&] { return count_of(s.output(), kProtocolPush) == 1; }));
  s.send("\x1b[57442;5u\x1b[99;5u");  // left Ctrl, then C with Ctrl
  s.send_after(std::chrono::milliseconds(20), "\x1b[99;5:3u");
  s.send_after(std::chrono::milliseconds(30), "\x1b[57442;1:3u");
  ASSERT_TRUE(s.wait_exit());
  ASSERT_TRUE(s.sends_done());
  s.settle();
  EXPECT_EQ(s.exit_code(), 217);
  EXPECT_EQ(s.unread_input(), "");
  EXPECT_EQ(s.output().find(":3u"), std::string::npos);
  EXPECT_EQ(count_of(s.output(), kProtocolPop), 1);
}

// The wait status of a process that ends by `signal_number` with no handler.
int status_without_handler(int signal_number) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t test = getpid();
  const pid_t child = fork();
  if (child == 0) {
    testing_support::end_with_parent(test);
    const rlimit no_core{0, 0};  // as the fixture's programs run
    setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte;
  (void)!read(ready[0], &byte, 1);
  close(ready[0]);
  kill(child, signal_number);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Every way a signal ends the run: the screen stays, the tty mode is back as
// `stty -g` had it, the protocol is popped once, and the process ends as the
// signal alone would have ended it.
TEST(TerminalEdges, EverySignalThatEndsTheProcessRestoresTheTerminalFirst) {
  struct Case {
    std::string name;
    int signal_number;
    std::string typed;  // empty: the signal is sent
  };
  std::vector<Case> cases = {
      {"SIGTERM", SIGTERM, ""},
      {"SIGHUP", SIGHUP, ""},
      {"SIGQUIT", SIGQUIT, ""},
      {"SIGABRT", SIGABRT, ""},
      {"SIGINT", SIGINT, ""},
      {"SIGPIPE", SIGPIPE, ""},
      {"SIGUSR1", SIGUSR1, ""},
      {"SIGUSR2", SIGUSR2, ""},
      {"SIGALRM", SIGALRM, ""},
      {"SIGVTALRM", SIGVTALRM, ""},
      {"SIGPROF", SIGPROF, ""},
      {"SIGXCPU", SIGXCPU, ""},
      {"SIGXFSZ", SIGXFSZ, ""},
      {"SIGSTKFLT", SIGSTKFLT, ""},
      {"SIGPWR", SIGPWR, ""},
      {"SIGIO", SIGIO, ""},
      {"SIGRTMIN", SIGRTMIN, ""},
      {"SIGRTMIN+7", SIGRTMIN + 7, ""},
      {"SIGRTMAX", SIGRTMAX, ""},
      {"Ctrl+\\ typed", SIGQUIT, "\x1c"},
      {"Ctrl+\\ reported as a kitty key", SIGQUIT, "\x1b[92;5u"},
      {"Ctrl+C typed", SIGINT, "\x03"},
  };
  // qemu-user keeps the guest's last real-time signal for itself: sent to
  // the emulated program it never arrives (docs/aarch64.md).
  if (testing_support::tests_run_under_emulator())
    std::erase_if(cases, [](const Case& c) { return c.signal_number == SIGRTMAX; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options{.program = kScene, .args = {"keys"}};
    options.keyboard_protocol = true;
    PtySession s(options);
    ASSERT_TRUE(s.wait_for_raw_mode());
    s.send("a");
    ASSERT_TRUE(s.wait_for_text("97"));
    if (c.typed.empty())
      s.signal(c.signal_number);
    else
      s.send(c.typed);
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_signal(), c.signal_number);
    EXPECT_EQ(s.wait_status(), status_without_handler(c.signal_number));
    EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
    EXPECT_EQ(count_of(s.output(), kProtocolPush), 1);
    EXPECT_EQ(count_of(s.output(), kProtocolPop), 1);
    EXPECT_EQ(testing_support::without_emulator_note(s.row(0)), "97");
  }
}

// Ctrl+C typed while the start-up still waits for the terminal's answer (here
// it never comes): the interrupt waits until the run-time can report it, then
// stops the run with its report and a named back-trace; before, the run ended
// with 217 and nothing on the screen.
TEST(TerminalEdges, CtrlCDuringStartUpStopsTheRunWithAReport) {
  PtyOptions options = exercise(25, testing_support::kReportColumns);
  options.answer_queries = false;
  PtySession s(options);
  ASSERT_TRUE(s.wait_until_polling());  // for the answer
  s.send("\x03");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 217);
  EXPECT_TRUE(s.termios_restored());
  // Without an answer the cursor starts on the bottom row: the report
  // scrolls the window, so only its lines are looked at.
  const auto report = testing_support::find_report(testing_support::screen_lines(s));
  ASSERT_TRUE(report.has_value()) << testing_support::screen_text(s);
  EXPECT_EQ(report->number, 217);
  EXPECT_EQ(report->trace_addresses.front(), report->address);
  ASSERT_GE(report->routines.size(), 3u);
  const std::vector<std::string> last_three(report->routines.end() - 3, report->routines.end());
  EXPECT_EQ(last_three, (std::vector<std::string>{"INITIALIZEUNITS", "main", "EXE_ENTRY"}));
}

// A signal ignored by whoever started the program stays ignored.
TEST(TerminalEdges, ASignalIgnoredAtStartStaysIgnored) {
  PtyOptions options{.program = kScene, .args = {"keys"}};
  options.ignored_signals = {SIGUSR1, SIGPIPE};
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_raw_mode());
  s.signal(SIGUSR1);
  s.signal(SIGPIPE);
  s.send("q");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.row(0), "113");
}

// Stopped with SIGTSTP and brought back with `fg`: the shell gets the tty in
// its own mode and the keyboard protocol popped; back in the foreground the
// program takes raw mode and the protocol again, redraws its window over what
// the shell printed, and Enter is Enter.
TEST(TerminalEdges, AStoppedRunGivesTheTerminalBackAndTakesItAgainOnFg) {
  PtyOptions options{.program = kReadLine};
  options.keyboard_protocol = true;
  options.job_control = true;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_prompt("> "));
  s.send("1");
  ASSERT_TRUE(s.wait_for_prompt("> 1"));
  const std::vector<std::string> before_stop = s.rows();

  s.signal(SIGTSTP);
  ASSERT_TRUE(s.wait_stopped());
  s.settle();
  EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
  EXPECT_EQ(count_of(s.output(), kProtocolPush), 1);
  EXPECT_EQ(count_of(s.output(), kProtocolPop), 1);
  EXPECT_EQ(s.rows(), before_stop);  // the screen is left as it was

  s.print_on_terminal("\r\n[1]+  Stopped   tp_read_line\r\n$ fg\r\ntp_read_line\r\n");
  s.resume();
  ASSERT_TRUE(s.wait_for_raw_mode());
  ASSERT_TRUE(s.wait_until([&] { return s.rows() == before_stop; })) << screen_text(s);
  EXPECT_EQ(s.cursor(), (ScreenPos{0, 3}));
  EXPECT_EQ(count_of(s.output(), kProtocolPush), 2);
  s.send("2\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.row(1), "[12]");
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
  EXPECT_EQ(count_of(s.output(), kProtocolPop), 2);
}

// Ctrl+Z typed is a key: nothing stops.
TEST(TerminalEdges, CtrlZTypedIsAKeyAndStopsNothing) {
  PtyOptions options{.program = kReadLine};
  options.job_control = true;
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_prompt("> "));
  s.send(
      "1\x1a"
      "2\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_FALSE(s.stopped());
  EXPECT_EQ(s.row(1), "[12]");
}

// The exercise of order 4 typed up to its last element prompt; `between`
// runs after the order is typed.
::testing::AssertionResult type_order_four(PtySession& s, const std::function<void()>& between) {
  if (auto typed = answer(s, kOrderPrompt, "4"); !typed) return typed;
  between();
  for (int k = 0; k < 16; ++k)
    if (auto typed = answer(s, element_prompt(k / 4 + 1, k % 4 + 1), std::to_string(k + 1)); !typed)
      return typed;
  if (!s.wait_for_text("diagonalej")) return ::testing::AssertionFailure() << screen_text(s);
  s.settle();
  return ::testing::AssertionSuccess();
}

// The rows of the finished dialogue on a terminal that kept its size.
std::vector<std::string> reference_rows(int rows, int cols, ScreenPos& cursor) {
  PtySession s(exercise(rows, cols));
  EXPECT_TRUE(type_order_four(s, [] {}));
  cursor = s.cursor();
  return s.rows();
}

// Started at 40 x 10 and enlarged to 60 x 20: the window keeps its 10 rows at
// the top and shows the whole dialogue there, its scrolls moving only those
// rows; the rest of the terminal is blank.
TEST(TerminalEdges, AWindowInAnEnlargedTerminalLosesNoRow) {
  ScreenPos cursor;
  std::vector<std::string> expected = reference_rows(10, 40, cursor);
  PtySession s(exercise(10, 40));
  ASSERT_TRUE(type_order_four(s, [&] { s.resize(20, 60); }));
  expected.resize(20);
  EXPECT_EQ(s.rows(), expected) << screen_text(s);
  EXPECT_EQ(s.cursor(), cursor);

  // On the way out the scroll region goes, the cursor stays: the shell's
  // lines after the run scroll the whole terminal.
  s.send("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.cursor(), (ScreenPos{cursor.row, 0}));
  std::string lines;
  for (int k = 1; k <= 25; ++k) lines += "$ line " + std::to_string(k) + "\r\n";
  s.print_on_terminal(lines);
  s.settle();
  EXPECT_EQ(s.row(18), "$ line 25") << screen_text(s);
}

// Started at 40 x 20 and made 40 x 10: the ten rows around the cursor; made
// 20 columns narrow: their left halves; back at 40 x 20: the whole picture.
TEST(TerminalEdges, AShrunkTerminalShowsThePartAroundTheCursorAndGrowingBackRestoresAll) {
  ScreenPos cursor;
  const std::vector<std::string> expected = reference_rows(20, 40, cursor);
  PtySession s(exercise(20, 40));
  ASSERT_TRUE(type_order_four(s, [&] { s.resize(10, 40); }));
  const int top = cursor.row - s.cursor().row;
  ASSERT_GE(top, 0);
  ASSERT_LE(top, 10);
  EXPECT_EQ(s.rows(), std::vector<std::string>(expected.begin() + top, expected.begin() + top + 10))
      << screen_text(s);
  EXPECT_EQ(s.cursor().col, cursor.col);

  s.resize(10, 20);
  ASSERT_TRUE(s.wait_until([&] {
    for (int y = 0; y < 10; ++y) {
      std::string left = expected[static_cast<std::size_t>(top + y)].substr(0, 20);
      left.erase(left.find_last_not_of(' ') + 1);
      if (s.row(y) != left) return false;
    }
    return true;
  })) << screen_text(s);

  s.resize(20, 40);
  ASSERT_TRUE(s.wait_until([&] { return s.rows() == expected; })) << screen_text(s);
  EXPECT_EQ(s.cursor(), cursor);
  s.send("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.stty_settings(), s.stty_settings_before());
}

}  // namespace
