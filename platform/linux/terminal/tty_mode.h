// The tty mode the console needs, and the way back to the mode the process
// found. The terminal is "taken" while the program runs (raw mode, and the
// bytes that switch the terminal's keyboard reporting on), "released" while
// the job is stopped (the shell gets its terminal as it was), taken again when
// the job goes on, and released for good on the way out. Each take sends the
// take sequence once and each release the leave sequence once, so whatever a
// take pushes onto the terminal is popped exactly once.
//
// Release and take use only write(), poll() and tcsetattr() on storage set up
// beforehand: signal handlers run them (see terminal_signals.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Saves the mode of the terminal on `fd` (once per terminal, however many
// descriptors name it) and switches it to raw input: no echo, no line editing,
// no flow control, CR kept as CR, Ctrl+Z, Ctrl+V and Ctrl+O delivered as keys;
// Ctrl+C and Ctrl+\ still raise their signals. Output processing is left as it
// was. False when `fd` is not a terminal or the mode cannot be set.
bool enter_raw_mode(int fd);

// The terminal's own line editing on `fd`, for a terminal that cannot be
// drawn on: lines are read whole once Enter ends them, the signal keys raise
// their signals, Enter's CR reads as a line end; echo stays as it was (a
// program that shows the typed text itself, as an editor's shell buffer
// does, has turned it off). Changes and saves the mode only where one of
// these is off. False when `fd` is not a terminal.
bool enter_line_mode(int fd);

// The input flags (c_iflag) of the mode the terminal on `fd` has now; 0 when
// it cannot be asked.
unsigned input_flags(int fd);

// How many bytes the terminal on `fd` holds for reading.
std::size_t bytes_waiting(int fd);

// Bytes typed before raw mode were translated by the mode the process found,
// whose input flags were `found_input_flags`: Enter's CR became LF (ICRNL),
// Ctrl+J's LF became CR (INLCR). The first `count` bytes of `bytes` are
// turned back into what was typed; the rest arrived in raw mode as typed.
void undo_input_translation(std::string& bytes, std::size_t count, unsigned found_input_flags);

// The bytes (at most 256 each) written to `fd` when the terminal is taken
// again and just before its modes go back. Set once the terminal is taken;
// the take sequence is not sent by this call.
void set_terminal_sequences(int fd, std::string_view take, std::string_view leave);

// Sends the leave sequence and puts every saved mode back; nothing when the
// terminal is not taken. The job may go on afterwards: retake_terminal().
void release_terminal();

// Raw mode again, and the take sequence; nothing unless released by
// release_terminal(). Never after restore_tty_modes().
void retake_terminal();

// The release on the way out: afterwards the terminal is never taken again.
// It first takes the releases of the keys still held (key_releases.h).
void restore_tty_modes();

}  // namespace platform
