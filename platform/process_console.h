// Setting up the process's console, as an operating system hands a console
// program its console window: on a terminal, the terminal backend (raw mode,
// the window from the terminal's size, the cursor from the terminal's answer,
// rendering on the main screen); when standard output is not a terminal, a
// console without a window, whose screen buffer nothing shows and whose keys
// still come from standard input. The tty mode goes back on every way out
// (exit hooks and the ending signals). On Windows the system has set the
// console up already; only a standard input that is no console is taken over,
// as typed keys.
#pragma once

namespace platform {

// Called first thing at process entry. On a terminal it takes the terminal
// and sends the terminal's queries; whatever the caller does before
// open_process_console() runs while the terminal answers. Needs no call:
// open_process_console() starts the console itself when it was not started.
void start_process_console();
// Once, before the console is used: the console, complete.
void open_process_console();

}  // namespace platform
