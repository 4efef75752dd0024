// A program run under a pseudo-terminal whose screen is kept by a real
// terminal emulator (libvterm), so that tests read back what a person would
// see: the rows, the cursor, the colours of a cell, the rows scrolled off the
// top, and afterwards the exit code and the tty mode.
//
//   PtySession s({.program = SECTORSUM_EXE});
//   ASSERT_TRUE(s.wait_for_text("koli4estvo"));
//   s.send("3\r");
//   ASSERT_TRUE(s.wait_exit());
//   EXPECT_EQ(s.exit_code(), 0);
//   EXPECT_TRUE(s.termios_restored());
//
// The emulator answers the program's queries (the cursor-position query
// among them) through the pty, as a terminal does. Everything runs on the
// caller's thread: the screen moves on only inside send() and the waits.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace testing_support {

struct PtyOptions {
  // Every member has an initializer, so that a test names only what it needs.
  std::string program{};
  std::vector<std::string> args{};
  std::vector<std::string> env{};  // "NAME=value", added to the test's environment
  int rows = 25;
  int cols = 80;
  // Bytes the emulator shows before the program starts, as the output of
  // earlier commands (they also place the cursor).
  std::string earlier_output{};
  // False: the emulator's answers are dropped, as by a terminal that does not
  // answer queries.
  bool answer_queries = true;
  // Keys typed just before the emulator's first answer reaches the program.
  std::string keys_before_answer{};
  // Keys typed before the program starts, as during a `sleep 1` before it:
  // the tty takes them in its own mode (the pty's default: line editing, echo,
  // CR turned into LF) and holds them.
  std::string keys_before_start{};
  // True: the emulator knows the kitty keyboard protocol, so it answers the
  // query for its flags (CSI ? u) with CSI ? 0 u, ahead of any later answer.
  bool keyboard_protocol = false;
  // True: the program runs as a job of a small job-control shell, in a process
  // group of its own in the terminal's foreground, so that SIGTSTP stops it
  // (a job of an orphaned group would not stop) and resume() brings it back as
  // `fg` does. The shell leaves the tty mode alone.
  bool job_control = false;
  // Signals the program starts with ignored, as a shell leaves them for a
  // background job or nohup does.
  std::vector<int> ignored_signals{};
  // Non-empty: standard input comes from, or standard output goes to, this
  // file instead of the terminal.
  std::string stdin_file{};
  std::string stdout_file{};
  // True: descriptor 3 of the program is a pipe whose bytes side_output()
  // keeps, for what a test program tells its test apart from its screen.
  bool side_channel = false;
  // How long a wait given no time of its own waits. A program under Wine
  // takes seconds to start when the machine is busy with other tests.
  std::chrono::milliseconds wait_timeout{5000};
};

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;
  // No time given: the session's wait_timeout.
  using Timeout = std::optional<std::chrono::milliseconds>;

  explicit PtySession(PtyOptions options);
  ~PtySession();  // a program still running is killed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes typed at the terminal.
  void send(std::string_view bytes);
  // Bytes the terminal sends `delay` from now, as the emulator goes on: they
  // go out inside a later send() or wait, or in sends_done().
  void send_after(std::chrono::milliseconds delay, std::string_view bytes);
  // Until every send_after() has gone out.
  bool sends_done(Timeout timeout = {});
  // Keys typed at a terminal that reports them as kitty does with the flags
  // the program pushes (every key a CSI ... u report, with the text it types,
  // and its release): each key's press now, one after the other, and its
  // release `held` after its press, as a quick typist's key goes up again.
  // Printable ASCII and Enter (CR).
  void type_kitty_keys(std::string_view keys,
                       std::chrono::milliseconds held = std::chrono::milliseconds(20));
  // What the terminal has sent that nobody has read: after the run, what the
  // shell would read next. Taken out of the tty's input queue.
  std::string unread_input();
  // Sends a signal to the program.
  void signal(int signal_number);
  // Bytes another program writes to the terminal (a shell's messages).
  void print_on_terminal(std::string_view bytes);
  // The terminal's window gets a new size: the emulator's screen, then the
  // pty's, which sends SIGWINCH to the program.
  void resize(int rows, int cols);

  // With job_control: until the program has stopped, and then `fg`: the job
  // gets the terminal back and SIGCONT.
  bool wait_stopped(Timeout timeout = {});
  void resume();
  bool stopped() const { return stopped_; }

  // Each wait returns true as soon as its condition holds, false at the
  // timeout.
  bool wait_until(const std::function<bool()>& condition, Timeout timeout = {});
  bool wait_for_text(std::string_view text, Timeout timeout = {});
  // Until `text` stands on the cursor's row just before the cursor, as a
  // prompt waiting for its answer does.
  bool wait_for_prompt(std::string_view text, Timeout timeout = {});
  bool wait_exit(Timeout timeout = {});
  // Until the tty has left line editing: from then on typed keys reach the
  // program as they are.
  bool wait_for_raw_mode(Timeout timeout = {});
  // Until the program sleeps in poll(), as it does while it waits for a key:
  // a prompt on the screen only says that its write reached the terminal.
  bool wait_until_polling(Timeout timeout = {});
  // Reads what the program has sent until nothing comes for `quiet`.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

  // The terminal's screen (see VtermScreen), and the most used parts of it.
  const VtermScreen& screen() const { return screen_; }
  std::vector<std::string> rows() const { return screen_.rows(); }
  std::string row(int y) const { return screen_.row(y); }
  const std::vector<std::string>& scrollback() const { return screen_.scrollback(); }
  ScreenPos cursor() const { return screen_.cursor(); }
  CellColours colours(int row, int col) const { return screen_.colours(row, col); }

  bool exited() const { return exited_; }
  // Exit code after a normal end, -1 otherwise.
  int exit_code() const;
  // The whole status that waitpid() gave.
  int wait_status() const { return status_; }
  // The signal that ended the program, 0 otherwise.
  int exit_signal() const;
  pid_t pid() const { return pid_; }

  // Everything the program wrote to the terminal.
  const std::string& output() const { return output_; }
  // Everything the program wrote on descriptor 3 (see side_channel), as far
  // as the screen has been read.
  const std::string& side_output() const { return side_output_; }

  // The tty mode as the pty master reports it (the slave's settings).
  termios termios_now() const;
  const termios& termios_before() const { return before_; }
  // The mode now equals the mode before the program started (the flags and
  // the control characters).
  bool termios_restored() const;
  // After the end of the run, until termios_restored(). Under Wine the
  // console, a process of its own, puts the mode back as it ends, just after
  // the program; a Linux program has nobody after it, so there the wait
  // passes only if the mode was back at the end.
  bool wait_for_tty_mode_back(Timeout timeout = {});
  // The mode when the emulator first answered a query: the mode the program
  // waited for the answer in. None while no query was answered.
  const std::optional<termios>& termios_at_first_answer() const { return at_first_answer_; }

  // The tty mode as `stty -g` prints it, run on the terminal.
  std::string stty_settings() const;
  const std::string& stty_settings_before() const { return stty_before_; }

  // When the program was started.
  Clock::time_point started_at() const { return started_; }

 private:
  void answer(std::string_view bytes);
  bool pump(std::chrono::milliseconds wait);
  void send_due();
  void reap(bool block);
  void read_side_channel();
  void read_job_reports(bool block);
  void answer_keyboard_query(std::string_view output);

  int master_ = -1;
  int slave_ = -1;
  int side_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool answer_queries_;
  std::chrono::milliseconds wait_timeout_;
  bool keyboard_protocol_;
  // The job-control shell: its pid, its reports (the program's pid, then
  // 'S' or 'X' with a wait status) and the pipe for `fg`.
  pid_t shell_pid_ = -1;
  int job_reports_ = -1;
  int job_commands_ = -1;
  bool stopped_ = false;
  std::string stty_before_;
  std::string keys_before_answer_;
  termios before_{};
  std::optional<termios> at_first_answer_;
  VtermScreen screen_;
  std::string output_;
  std::string side_output_;
  Clock::time_point started_;
  struct LaterSend {
    Clock::time_point at;
    std::string bytes;
  };
  std::vector<LaterSend> later_;
};

// Whether two tty modes agree in their flags and control characters.
bool same_termios(const termios& a, const termios& b);

}  // namespace testing_support
