// Draws one scene through the console layer on the process's console and
// ends; the end-to-end tests run it under a pseudo-terminal. The scene is the
// first argument:
//   clear       clears the window and writes "Cleared"
//   wrap        clears, then writes 100 digits in one statement
//   scroll      clears, then writes the lines "line 1" to "line 30"
//   colours     clears, then writes in a few attributes
//   controls    clears, then writes control codes and units a terminal
//               cannot show in one column, between "<" and ">"
//   here        writes "Here" at the cursor it started with, without clearing
//   goto        clears, then puts "*" at window cell (10, 5)
//   window      reports the window and the attribute on standard error
//   keys        clears, then writes the character code of each key typed,
//               until "q"
//   wait        clears, writes "Waiting" and waits for a signal
//   exit N      writes "Bye" and ends through the process exit with code N
//   return      writes "Bye" and returns from main
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/crt.h"
#include "console/text_output.h"
#include "platform/console_api.h"
#include "platform/process.h"
#include "platform/process_console.h"

namespace {

using console::OUTPUT;

void open_output() {
  console::CRTINITWINDOW();
  console::ASSIGNCRT(OUTPUT);
  console::REWRITE(OUTPUT);
  OUTPUT.HANDLE = platform::get_std_handle(platform::StdHandle::kOutput);
}

void write(const std::string& text) {
  console::WRITECHARARRAY(0, OUTPUT, text.data(), static_cast<std::int32_t>(text.size()), false);
}

void write_wide(const std::u16string& text) {
  console::put_wide(OUTPUT, text.data(), text.size());
}

void wrap() {
  std::string digits;
  for (int k = 0; k < 100; ++k) digits.push_back(static_cast<char>('0' + k % 10));
  write(digits);
  console::WRITEEND(OUTPUT);
}

void scroll() {
  for (int k = 1; k <= 30; ++k) {
    write("line " + std::to_string(k));
    console::WRITELNEND(OUTPUT);
  }
}

void colours() {
  const struct {
    std::uint8_t attribute;
    const char* text;
  } runs[] = {{0x1E, "YellowOnBlue"}, {0x07, " "}, {0x4F, "WhiteOnRed"}, {0x07, " plain"}};
  for (const auto& run : runs) {
    console::TEXTATTR = run.attribute;
    write(run.text);
    console::WRITEEND(OUTPUT);
  }
  console::TEXTATTR = 0x07;
}

void controls() {
  write("<");
  write(std::string("\0\t\f\x1b[31mX\x7f", 10));
  // A C1 control, a two-column character, a lone surrogate, a combining mark.
  write_wide(u"\u009b\u4e2d\xd800\u0301");
  write(">");
  console::WRITEEND(OUTPUT);
}

void keys() {
  const platform::Handle in = platform::get_std_handle(platform::StdHandle::kInput);
  platform::InputEvent events[16];
  std::uint32_t count = 0;
  while (platform::read_console_input(in, events, 16, count)) {
    for (std::uint32_t k = 0; k < count; ++k) {
      const platform::KeyEvent& key = events[k].key;
      if (!key.key_down || key.character == 0) continue;
      write(std::to_string(key.character) + " ");
      console::WRITEEND(OUTPUT);
      if (key.character == u'q') return;
    }
  }
}

void report_window() {
  std::fprintf(stderr, "window %u %u %u %u attribute %u\n", console::WINDMINX, console::WINDMINY,
               console::WINDMAXX, console::WINDMAXY, console::TEXTATTR);
}

}  // namespace

int main(int argc, char** argv) {
  platform::open_process_console();
  open_output();
  const std::string scene = argc > 1 ? argv[1] : "";
  const bool clears = scene != "here" && scene != "window" && scene != "exit" && scene != "return";
  if (clears) console::CLRSCR();

  if (scene == "clear") {
    write("Cleared");
    console::WRITEEND(OUTPUT);
  } else if (scene == "wrap") {
    wrap();
  } else if (scene == "scroll") {
    scroll();
  } else if (scene == "colours") {
    colours();
  } else if (scene == "controls") {
    controls();
  } else if (scene == "here") {
    write("Here");
    console::WRITEEND(OUTPUT);
  } else if (scene == "goto") {
    console::GOTOXY(10, 5);
    write("*");
    console::WRITEEND(OUTPUT);
  } else if (scene == "window") {
    report_window();
  } else if (scene == "keys") {
    keys();
  } else if (scene == "wait") {
    write("Waiting");
    console::WRITEEND(OUTPUT);
    for (;;) pause();
  } else if (scene == "exit" || scene == "return") {
    write("Bye");
    console::WRITEEND(OUTPUT);
    if (scene == "exit") platform::exit_process(argc > 2 ? std::atoi(argv[2]) : 0);
  } else {
    std::fprintf(stderr, "unknown scene '%s'\n", scene.c_str());
    return 2;
  }
  return 0;
}
