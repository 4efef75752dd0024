// Without a terminal backend the process has a console model the size of the
// terminal, attached to the standard handles that are terminals; nothing is
// drawn.
#include "platform/process_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_api.h"
#include "platform/terminal_input.h"

namespace platform {

void open_process_console() {
  winsize ws{};
  Coord size{80, 25};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    size = Coord{static_cast<std::int16_t>(ws.ws_col), static_cast<std::int16_t>(ws.ws_row)};
  static Console console(size, Coord{0, 0}, 0x07);
  const bool in_tty = isatty(STDIN_FILENO);
  console.set_input(in_tty ? make_terminal_input(STDIN_FILENO, {})
                           : make_stream_input(STDIN_FILENO));
  attach_console(&console, {true, static_cast<bool>(isatty(STDOUT_FILENO)),
                            static_cast<bool>(isatty(STDERR_FILENO))});
}

}  // namespace platform
