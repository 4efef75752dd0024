// A dialogue shaped like the program's own, for the terminal-output
// benchmark: a cleared window, an order prompt and nine element prompts each
// answered by a typed line, a cleared window again, a heading, three rows of
// numbers and two result lines, then a wait for Enter. It writes the number
// of bytes of its text (what it writes, what is echoed, two for each line end)
// to the file named by its argument.
#include <cstdio>
#include <string>

#include "console/crt.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "platform/console_api.h"
#include "platform/process.h"
#include "platform/process_console.h"

namespace {

using console::INPUT;
using console::OUTPUT;

std::size_t g_text_bytes = 0;

void write(const std::string& text) {
  console::WRITECHARARRAY(0, OUTPUT, text.data(), static_cast<std::int32_t>(text.size()), false);
  g_text_bytes += text.size();
}

void write_line(const std::string& text) {
  write(text);
  console::WRITELNEND(OUTPUT);
  g_text_bytes += 2;
}

void prompt(const std::string& text) {
  write(text);
  console::WRITEEND(OUTPUT);
}

// One line through the line editor; what it echoed counts as text.
void read_line() {
  console::call_hook(INPUT.INOUTFUNC, INPUT);
  g_text_bytes += INPUT.BUFEND;  // the typed characters, then CR LF
  INPUT.BUFPOS = INPUT.BUFEND = 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::open_process_console();
  console::CRTINITWINDOW();
  console::ASSIGNCRT(OUTPUT);
  console::REWRITE(OUTPUT);
  OUTPUT.HANDLE = platform::get_std_handle(platform::StdHandle::kOutput);
  console::ASSIGNCRT(INPUT);
  console::RESET(INPUT);
  INPUT.HANDLE = platform::get_std_handle(platform::StdHandle::kInput);
  console::reset_key_state();

  console::CLRSCR();
  prompt("Vvedite koli4estvo strok i stolbcov - ");
  read_line();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      prompt("Vvedite element A[" + std::to_string(i) + "," + std::to_string(j) + "] = ");
      read_line();
    }
  console::CLRSCR();
  write_line("Matrica A:");
  for (int i = 1; i <= 3; ++i) {
    std::string row;
    for (int j = 1; j <= 3; ++j) {
      const std::string number = std::to_string(3 * (i - 1) + j);
      row += std::string(5 - number.size(), ' ') + number;
    }
    write_line(row);
  }
  write_line("Summa verhnego sektora = 2");
  write_line("Summa nizhnego sektora = 8");
  read_line();

  if (argc > 1) {
    if (FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%zu\n", g_text_bytes);
      std::fclose(f);
    }
  }
  platform::exit_process(0);
}
