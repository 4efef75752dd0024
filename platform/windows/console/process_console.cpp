// A Windows console program gets its console window from the system before
// it starts; nothing is set up here but the reading of a standard input that
// is no console (a pipe or a file), whose bytes are then taken as typed keys.
// The console's modes are left as the system gave them: Ctrl+C is the
// system's (by default it ends the process).
#include "platform/process_console.h"

#include <windows.h>

#include "platform/console_api.h"
#include "platform/windows/console/stream_input.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {

void start_process_console() {}

void open_process_console() {
  const Handle in = get_std_handle(StdHandle::kInput);
  DWORD mode = 0;
  if (in != kInvalidHandle && in != 0 && !GetConsoleMode(native(in), &mode)) use_stream_input(in);
}

}  // namespace platform
