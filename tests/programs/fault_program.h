// What a fault program tells the test that runs it, on descriptor 3 when the
// test opened one: the addresses of marks in its code, so that the test can
// place the report's addresses. The report itself the test reads from the
// terminal. A Windows program under Wine has no descriptor of the test's
// beyond the terminal: it appends the lines to the file that
// SECTORSUM_MARKS_FILE names instead.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/modules.h"
#include "runtime/stop.h"

// A global label at this point of the code. Programs are built unoptimised, so
// the label stands between the instructions of the statements around it. The
// label carries the prefix that the target gives C names (an underscore on
// 32-bit Windows, none on Linux), so that the C declaration below finds it.
#define FAULT_PROGRAM_LABEL_TEXT(prefix, name) FAULT_PROGRAM_LABEL_JOIN(prefix, name)
#define FAULT_PROGRAM_LABEL_JOIN(prefix, name) #prefix #name
#define FAULT_PROGRAM_MARK(name)                   \
  asm volatile(".globl " FAULT_PROGRAM_LABEL_TEXT( \
      __USER_LABEL_PREFIX__, name) "\n" FAULT_PROGRAM_LABEL_TEXT(__USER_LABEL_PREFIX__, name) ":")

namespace fault_program {

constexpr int kTestChannel = 3;

// "mark NAME 0123456789ABCDEF"
inline void tell_mark(const char* name, const void* address) {
  char line[80] = "mark ";
  std::size_t n = 5;
  for (const char* p = name; *p && n < 60; ++p) line[n++] = *p;
  line[n++] = ' ';
  const std::uint64_t value = reinterpret_cast<std::uintptr_t>(address);
  for (int k = 15; k >= 0; --k) line[n++] = "0123456789ABCDEF"[(value >> (4 * k)) & 0xF];
  line[n++] = '\n';
  if (const char* path = std::getenv("SECTORSUM_MARKS_FILE")) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fwrite(line, 1, n, f);
      std::fclose(f);
    }
    return;
  }
  for (const char* p = line; n > 0;) {
    const ssize_t written = ::write(kTestChannel, p, n);
    if (written <= 0) return;
    p += written;
    n -= static_cast<std::size_t>(written);
  }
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
  tell_mark("fault_begins", fault_begins);
  tell_mark("fault_ends", fault_ends);
  tell_mark("call_returns", call_returns);
  procedure();
  FAULT_PROGRAM_MARK(call_returns);
  runtime::DO_EXIT();
}

}  // namespace fault_program
