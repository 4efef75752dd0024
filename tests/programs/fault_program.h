// What a fault program tells the test that runs it, on descriptor 3 when the
// test opened one: the addresses of marks in its code (so that the test can
// place the report's addresses), a line when it reaches a point the test waits
// for, and at the exit the console screen as the program left it, one row per
// line behind a "|". The screen goes out from an exit hook, which runs on every
// way out, the default action of a fatal signal included; like every exit hook
// it only writes, with nothing allocated.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/console_api.h"
#include "platform/process.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

// A global label at this point of the code. Programs are built unoptimised, so
// the label stands between the instructions of the statements around it.
#define FAULT_PROGRAM_MARK(name) asm volatile(".globl " #name "\n" #name ":")

namespace fault_program {

constexpr int kTestChannel = 3;

inline void send(const char* text, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(kTestChannel, text, count);
    if (n <= 0) return;
    text += n;
    count -= static_cast<std::size_t>(n);
  }
}

inline void tell(const char* line) {
  send(line, std::strlen(line));
  send("\n", 1);
}

// "mark NAME 0123456789ABCDEF"
inline void tell_mark(const char* name, const void* address) {
  char line[80] = "mark ";
  std::size_t n = 5;
  for (const char* p = name; *p && n < 60; ++p) line[n++] = *p;
  line[n++] = ' ';
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  for (int k = 15; k >= 0; --k) line[n++] = "0123456789ABCDEF"[(value >> (4 * k)) & 0xF];
  line[n++] = '\n';
  send(line, n);
}

inline void send_screen() {
  platform::Console* console = platform::attached_console();
  if (console == nullptr) return;
  const platform::ScreenBuffer& screen = console->screen();
  char row[512];
  for (int y = 0; y < screen.size().y; ++y) {
    std::size_t n = 0;
    row[n++] = '|';
    for (int x = 0; x < screen.size().x && n < sizeof row - 1; ++x) {
      const char16_t c = screen.at(x, y).character;
      row[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : (c == 0 ? ' ' : '?');
    }
    while (n > 1 && row[n - 1] == ' ') --n;
    row[n++] = '\n';
    send(row, n);
  }
  tell("end of screen");
}

inline void send_screen_at_exit() {
  platform::add_exit_hook(send_screen);
}

}  // namespace fault_program

// The marks of a program with one faulting procedure: around the faulting
// statement in that procedure, and right behind its call.
extern "C" const char fault_begins[], fault_ends[], call_returns[];

namespace fault_program {

// The main block's work in such a program: start-up, the marks, the faulting
// procedure. The stop that follows does not come back here.
inline void run_faulting_procedure(void (*procedure)()) {
  runtime::INITIALIZEUNITS();
  send_screen_at_exit();
  tell_mark("fault_begins", fault_begins);
  tell_mark("fault_ends", fault_ends);
  tell_mark("call_returns", call_returns);
  procedure();
  FAULT_PROGRAM_MARK(call_returns);
  runtime::DO_EXIT();
}

}  // namespace fault_program
