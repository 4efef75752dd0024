// The terminal's handlers of the signals that concern a program holding a
// terminal: which signals, in which phase, and what each handler does
// (restore the terminal and end, release it and stop, take it again, note a
// new size) are the table in process/signal_owners.h.
//
// A signal that was ignored when the program started stays ignored. The
// handlers only restore, take and note; the drawing happens on the program's
// own thread, at its next present (see take_terminal_changes()).
#pragma once

#include <csignal>

namespace platform {

// Installs the handlers above, and restore_tty_modes() as an exit hook and at
// exit(). Once per process; later calls do nothing.
void follow_terminal_signals();

// While one lives, the handlers that write to the terminal wait: a frame is
// never cut in two by a leave sequence. Their signals are raised again when
// it goes. It costs no system call while no such signal comes. (Not those of
// signals the fault handler owns during the run: see the .cpp.)
class TerminalWriteGuard {
 public:
  TerminalWriteGuard();
  ~TerminalWriteGuard();
  TerminalWriteGuard(const TerminalWriteGuard&) = delete;
  TerminalWriteGuard& operator=(const TerminalWriteGuard&) = delete;
};

struct TerminalChanges {
  bool resized = false;    // SIGWINCH since the last take
  bool continued = false;  // SIGCONT since the last take
};

// What has happened since the last call, and clears it.
TerminalChanges take_terminal_changes();

// A descriptor that becomes readable at each change: a wait for input polls
// it too, so that a redraw never waits for the next key, and reads what it
// finds there (the taking of the changes does not look at it).
int terminal_changes_fd();

}  // namespace platform
