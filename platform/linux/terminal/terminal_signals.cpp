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
sigset_t g_writing_signals;

std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};
// A pipe with a byte in it while a change waits to be taken.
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

void on_continue(int) {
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
  if (owners.run == SignalOwner::kTerminal) sigaddset(&g_writing_signals, signal_number);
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
      take_unless_ignored(owners, signal_number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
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
  sigemptyset(&g_writing_signals);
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
  pthread_sigmask(SIG_BLOCK, &g_writing_signals, &previous_);
}

TerminalWriteGuard::~TerminalWriteGuard() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

TerminalChanges take_terminal_changes() {
  if (g_wake_read >= 0) {
    char bytes[64];
    while (::read(g_wake_read, bytes, sizeof bytes) > 0) {
    }
  }
  TerminalChanges changes;
  changes.resized = g_resized.exchange(false);
  changes.continued = g_continued.exchange(false);
  return changes;
}

int terminal_changes_fd() {
  return g_wake_read;
}

}  // namespace platform
