#include "platform/linux/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/linux/process/signal_owners.h"
#include "platform/linux/terminal/tty_mode.h"
#include "platform/process.h"

namespace platform {
namespace {

// The signals whose handlers write to the terminal.
volatile sig_atomic_t g_writes[NSIG];

// While a frame is written, a handler that would write to the terminal only
// holds its signal back here, and the frame's end raises it again: the signal
// waits as a blocked one would, without the two changes of the signal mask
// that blocking it costs every frame.
volatile sig_atomic_t g_frame_open = 0;
volatile sig_atomic_t g_held[NSIG];
volatile sig_atomic_t g_any_held = 0;

constexpr int kEndingFlags = SA_RESETHAND | SA_NODEFER;

// True when the signal is held back for the end of the frame; a handler
// whose disposition was reset on delivery (kEndingFlags) is put back, so
// that the same signal again is held back too, and raising it later finds
// the handler.
bool held_for_frame(int signal_number, void (*handler)(int), int flags);

std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};
// A pipe that gets a byte at each change; the wait for keys wakes on it and
// reads the bytes.
int g_wake_read = -1;
int g_wake_write = -1;

void note(std::atomic<bool>& what) {
  what.store(true);
  const int saved_errno = errno;
  const char byte = 1;
  // Non-blocking: a pipe already full has all the wake-up it needs, so a
  // write that fails is no failure (and a cast to void does not tell glibc's
  // fortified write so).
  if (g_wake_write >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

struct sigaction action_of(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

void install(int signal_number, void (*handler)(int), int flags) {
  const struct sigaction action = action_of(handler, flags);
  sigaction(signal_number, &action, nullptr);
}

// Installs the handler unless the signal was ignored at start, which it then
// stays: one call for each signal, and a second only for an ignored one. The
// caller blocks the signal meanwhile, so that it never reaches the handler
// while that stands in for SIG_IGN; setting SIG_IGN again drops it.
bool held_for_frame(int signal_number, void (*handler)(int), int flags) {
  if (!g_frame_open || !g_writes[signal_number]) return false;
  if (flags & SA_RESETHAND) {
    const int saved_errno = errno;
    install(signal_number, handler, flags);
    errno = saved_errno;
  }
  g_held[signal_number] = 1;
  g_any_held = 1;
  return true;
}

bool install_unless_ignored(int signal_number, void (*handler)(int), int flags) {
  const struct sigaction action = action_of(handler, flags);
  struct sigaction found;
  if (sigaction(signal_number, &action, &found) != 0) return false;
  if (found.sa_handler != SIG_IGN) return true;
  sigaction(signal_number, &found, nullptr);
  return false;
}

// SA_RESETHAND and SA_NODEFER: once the terminal is back, raising the signal
// again ends the process with the signal's own default action (a core dump
// where it makes one), as if no handler had been there.
void on_ending_signal(int signal_number) {
  if (held_for_frame(signal_number, on_ending_signal, kEndingFlags)) return;
  run_exit_hooks();
  // The hooks may have run already on a way out that this signal cut short.
  restore_tty_modes();
  raise(signal_number);
}

void on_stop(int signal_number);

constexpr int kStopFlags = SA_RESTART;

void install_stop_handler() {
  install(SIGTSTP, on_stop, kStopFlags);
}

// The job stops as without a handler: the default action, taken at once, from
// inside this handler; the process goes on right here at SIGCONT.
void on_stop(int signal_number) {
  if (held_for_frame(signal_number, on_stop, kStopFlags)) return;
  const int saved_errno = errno;
  release_terminal();
  install(signal_number, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // Here after SIGCONT, or at once when the stop was discarded (a job of an
  // orphaned process group does not stop): either way the run goes on.
  sigprocmask(SIG_BLOCK, &only, nullptr);
  install_stop_handler();
  retake_terminal();
  errno = saved_errno;
}

void on_continue(int signal_number) {
  if (held_for_frame(signal_number, on_continue, SA_RESTART)) return;
  retake_terminal();
  note(g_continued);
}

void on_resize(int) {
  note(g_resized);
}

void open_wake_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_wake_read = fds[0];
  g_wake_write = fds[1];
}

// A handler of ours that writes to the terminal, held back by the guard while
// a frame goes out; but only where the run leaves the signal to us: one the
// fault handler owns then must stop the run where it found the program.
void note_writing(const SignalOwners& owners, int signal_number) {
  if (owners.run == SignalOwner::kTerminal) g_writes[signal_number] = 1;
}

void take_unless_ignored(const SignalOwners& owners, int signal_number, void (*handler)(int),
                         int flags) {
  if (install_unless_ignored(signal_number, handler, flags)) note_writing(owners, signal_number);
}

void take(const SignalOwners& owners, int signal_number) {
  switch (owners.terminal) {
    case TerminalAction::kNone:
      break;
    case TerminalAction::kEnd:
      take_unless_ignored(owners, signal_number, on_ending_signal, kEndingFlags);
      break;
    case TerminalAction::kStop:
      take_unless_ignored(owners, signal_number, on_stop, kStopFlags);
      break;
    case TerminalAction::kRetake:
      note_writing(owners, signal_number);
      install(signal_number, on_continue, SA_RESTART);
      break;
    case TerminalAction::kRedraw:
      install(signal_number, on_resize, SA_RESTART);
      break;
  }
}

}  // namespace

void follow_terminal_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  open_wake_pipe();
  add_exit_hook(restore_tty_modes);
  std::atexit(restore_tty_modes);
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  for (const SignalOwners& owners : signal_owners::kTable) take(owners, owners.signal);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    take(signal_owners::kRealTime, signal_number);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TerminalWriteGuard::TerminalWriteGuard() {
  g_frame_open = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

TerminalWriteGuard::~TerminalWriteGuard() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_frame_open = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!g_any_held) return;
  g_any_held = 0;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_held[signal_number]) continue;
    g_held[signal_number] = 0;
    raise(signal_number);
  }
}

TerminalChanges take_terminal_changes() {
  TerminalChanges changes;
  changes.resized = g_resized.exchange(false);
  changes.continued = g_continued.exchange(false);
  return changes;
}

int terminal_changes_fd() {
  return g_wake_read;
}

}  // namespace platform
