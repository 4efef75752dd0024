// Takes keys through READKEY and writes each code straight to standard output
// as one byte ("~" for the 0 before an extended code), so that a test on the
// other side of a pseudo-terminal sees when each key was taken. "q" ends it.
// It prints "ready" once it waits for the first key.
#include <termios.h>
#include <unistd.h>

#include "console/keyboard.h"
#include "platform/process_console.h"

int main() {
  platform::open_process_console();
  // Keys one at a time, without the tty's own echo, whoever set the tty up.
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ICANON)) {
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  console::reset_key_state();
  (void)!write(STDOUT_FILENO, "ready\n", 6);
  for (;;) {
    bool ended = false;
    const std::uint16_t code = console::READKEY(&ended);
    if (ended) return 0;
    const char byte = code == 0 ? '~' : static_cast<char>(code);
    (void)!write(STDOUT_FILENO, &byte, 1);
    if (code == 'q') return 0;
  }
}
