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

// Called once, first thing at process entry.
void open_process_console();

}  // namespace platform
