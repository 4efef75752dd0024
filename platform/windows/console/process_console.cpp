// A Windows console program gets its console window from the system before
// it starts; nothing is set up here but the reading of a standard input that
// is no console (a pipe or a file), whose bytes are then taken as typed keys,
// and, for a program with no console at all, a window of our own written to
// standard output as plain text (plain_output.h).
// The console's modes are left as the system gave them: Ctrl+C is the
// system's (by default it ends the process).
#include "platform/process_console.h"

#include <windows.h>

#include "platform/console_api.h"
#include "platform/windows/console/plain_output.h"
#include "platform/windows/console/stream_input.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {

void start_process_console() {}

void open_process_console() {
  const Handle in = get_std_handle(StdHandle::kInput);
  DWORD mode = 0;
  if (in != kInvalidHandle && in != 0 && !GetConsoleMode(native(in), &mode)) use_stream_input(in);
  // No console at all: standard output gets the window as plain text.
  const Handle out = get_std_handle(StdHandle::kOutput);
  if (out == kInvalidHandle || out == 0 || GetConsoleMode(native(out), &mode)) return;
  const Handle console = open_console_output();
  if (console != kInvalidHandle) {
    close_handle(console);
    return;
  }
  use_plain_text_output(out);
}

}  // namespace platform
