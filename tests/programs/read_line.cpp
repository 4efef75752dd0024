// Reads one line through the line editor at the prompt "> " and shows what
// the editor handed over on the next row, in brackets, with control codes as
// ^X; then ends normally. The I/O check after the read ends the run as the
// program's own reads do.
#include <string>

#include "console/crt.h"
#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace {

void main_block() {
  runtime::INITIALIZEUNITS();
  console::WRITETEXT(console::OUTPUT, "> ");
  console::WRITEEND(console::OUTPUT);
  console::call_hook(console::INPUT.INOUTFUNC, console::INPUT);
  runtime::IOCHECK();
  std::string shown = "[";
  // The line without its CR LF.
  for (std::uint32_t k = 0; k + 2 < console::INPUT.BUFEND; ++k) {
    const char16_t c = console::INPUT.BUFFER[k];
    if (c < 32) {
      shown += '^';
      shown += static_cast<char>(c + 64);
    } else {
      shown += c < 0x100 ? static_cast<char>(c) : '?';
    }
  }
  shown += "]";
  console::WRITECHARARRAY(0, console::OUTPUT, shown.data(), static_cast<std::int32_t>(shown.size()),
                          false);
  console::WRITELNEND(console::OUTPUT);
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(main_block);
}
