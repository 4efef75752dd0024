// The tty mode the console needs, and the way back to the mode the process
// found, on every way out: the exit hooks (normal end and error stop), a
// return from main, and the signals that end a process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGABRT). Only the mode goes back, with the few bytes that
// undo what the terminal was told at start-up; the screen stays as it is.
#pragma once

#include <string_view>

namespace platform {

// Saves the mode of the terminal on `fd` (once per terminal, however many
// descriptors name it) and switches it to raw input: no echo, no line editing,
// no flow control, CR kept as CR, Ctrl+Z, Ctrl+V and Ctrl+O delivered as keys;
// Ctrl+C and Ctrl+\ still raise their signals. Output processing is left as it
// was. False when `fd` is not a terminal or the mode cannot be set.
bool enter_raw_mode(int fd);

// Bytes (at most 256) written to `fd` just before the modes go back.
void set_leave_sequence(int fd, std::string_view bytes);

// Writes the leave sequence and puts every saved mode back, once. Uses only
// write() and tcsetattr(), so a signal handler may run it.
void restore_tty_modes();

// Arranges for restore_tty_modes() on every way out named above. Signals that
// were ignored when the process started stay ignored.
void restore_tty_modes_on_exit();

}  // namespace platform
