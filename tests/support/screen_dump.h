// For test programs run under a pseudo-terminal: at the exit, the rows of the
// console's screen go to descriptor 3 when the test opened it, one line per
// row with trailing blanks cut. The test reads the screen from there (8-bit
// characters only) instead of decoding a terminal's output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_api.h"
#include "platform/process.h"

namespace testing_support {

inline void dump_screen_to_descriptor_3() {
  platform::Console* console = platform::attached_console();
  if (console == nullptr || fcntl(3, F_GETFD) == -1) return;
  const platform::ScreenBuffer& screen = console->screen();
  for (int y = 0; y < screen.size().y; ++y) {
    char row[1024];
    int length = 0;
    for (int x = 0; x < screen.size().x && length < static_cast<int>(sizeof row) - 1; ++x) {
      const char16_t c = screen.at(x, y).character;
      row[length++] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    while (length > 0 && row[length - 1] == ' ') --length;
    row[length++] = '\n';
    [[maybe_unused]] const ssize_t n = write(3, row, static_cast<size_t>(length));
  }
}

inline void install_screen_dump() {
  platform::add_exit_hook(dump_screen_to_descriptor_3);
}

}  // namespace testing_support
