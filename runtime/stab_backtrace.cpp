#include "runtime/stab_backtrace.h"

#include <cstring>
#include <string_view>

#include "console/io_result.h"
#include "console/number_text.h"
#include "runtime/checks.h"
#include "runtime/error_state.h"
#include "runtime/stab_search.h"

namespace runtime {

bool OPENED = false;
ByteFile STABFILE;
std::int64_t STABOFS = -1;
std::int64_t STABSTROFS = -1;
std::uint32_t STABCNT = 0;
std::uintptr_t PROCESSADDRESS = 0;
std::uint32_t DIRLENGTH = 0;
TSTAB STABS[MAXSTABS];

namespace {

constexpr std::uint32_t kNameLimit = 254;

// Up to `limit` bytes of the string at `position`, up to its NUL.
void append_string(std::int64_t position, std::uint32_t limit, console::ShortString& into) {
  char bytes[kNameLimit];
  std::uint32_t done = 0;
  seek_byte_file(STABFILE, position);
  IOCHECK();
  read_bytes(STABFILE, bytes, limit < kNameLimit ? limit : kNameLimit, done);
  IOCHECK();
  const void* nul = std::memchr(bytes, '\0', done);
  const std::size_t length = nul ? static_cast<const char*>(nul) - bytes : done;
  into.append(std::string_view(bytes, length));
}

std::int64_t string_position(const TSTAB& s) {
  return STABSTROFS + s.STRPOS;
}

// Reads the next block of the table, at most MAXSTABS of the `left` records,
// into STABS; the number of whole records it brought.
std::uint32_t read_stab_block(std::uint32_t left) {
  const std::uint32_t wanted = left < MAXSTABS ? left : MAXSTABS;
  std::uint32_t done = 0;
  read_bytes(STABFILE, STABS, wanted * sizeof(TSTAB), done);
  IOCHECK();
  return done / sizeof(TSTAB);
}

// The best records for `address`: the whole table from its start, block by
// block, up to the end of the block in which a line begins at the address.
LineSearch search_table(std::uintptr_t address) {
  LineSearch search;
  search.address = address;
  seek_byte_file(STABFILE, STABOFS);
  IOCHECK();
  std::uint32_t left = STABCNT;
  while (left != 0 && !search.found) {
    const std::uint32_t n = read_stab_block(left);
    // The section claimed more records than the file holds.
    if (n == 0) break;
    for (std::uint32_t k = 0; k < n; ++k) take_stab(search, STABS[k]);
    left -= n;
  }
  return search;
}

// The directory, then the file name, cut together at the limit.
void read_source(const LineSearch& search, console::ShortString& source) {
  DIRLENGTH = 0;
  if (!is_none(search.DIRSTAB)) {
    append_string(string_position(search.DIRSTAB), kNameLimit, source);
    DIRLENGTH = source.length;
  }
  if (!is_none(search.FILESTAB))
    append_string(string_position(search.FILESTAB), kNameLimit - DIRLENGTH, source);
}

// The function record's string up to the ":" before its type.
void read_function_name(const LineSearch& search, console::ShortString& function) {
  if (is_none(search.FUNCSTAB)) return;
  append_string(string_position(search.FUNCSTAB), kNameLimit, function);
  const void* colon = std::memchr(function.chars, ':', function.length);
  if (colon) function.cut(static_cast<const char*>(colon) - function.chars);
}

}  // namespace

bool OPENSTABS() {
  // Our open always lets other readers and writers in, which is all the
  // executable's own open needs.
  open_byte_file(STABFILE, EXECUTABLEPATH);
  // The open is not I/O-checked: a program that cannot read itself only loses
  // the symbolic lines.
  const std::uint16_t result = console::INOUTRES;
  console::INOUTRES = 0;
  if (result != 0) return false;
  OPENED = true;
  if (find_stab_sections()) return true;
  CLOSESTABS();
  return false;
}

void CLOSESTABS() {
  close_byte_file(STABFILE);
  OPENED = false;
}

void GETLINEINFO(void* address, console::ShortString& function, console::ShortString& source,
                 std::uint32_t& line) {
  function = console::ShortString();
  source = console::ShortString();
  line = 0;
  if (!OPENED && !OPENSTABS()) return;
  const LineSearch search =
      search_table(reinterpret_cast<std::uintptr_t>(address) - PROCESSADDRESS);
  line = search.LINESTAB.NDESC;
  read_source(search, source);
  read_function_name(search, function);
}

console::ShortString STABBACKTRACESTR(void* address) {
  // A failure inside the lookup must not come back here.
  const BacktraceStrFunc saved = BACKTRACESTRFUNC;
  BACKTRACESTRFUNC = SYSBACKTRACESTR;

  console::ShortString function;
  console::ShortString source;
  std::uint32_t line = 0;
  GETLINEINFO(address, function, source, line);

  // The text cuts itself at 255 characters.
  console::ShortString text("  $");
  text += console::HEXSTR(reinterpret_cast<std::uintptr_t>(address), 8);
  if (function.length != 0) {
    text += "  ";
    text += function;
  }
  if (source.length != 0) {
    if (function.length != 0) text += ", ";
    if (line != 0) {
      text += " line ";
      text += console::INT_STR(line);
    }
    text += " of ";
    text += source;
  }
  // Without the tables the hook stays plain: the file is not tried again.
  if (OPENED) BACKTRACESTRFUNC = saved;
  return text;
}

void stabs_initialization() {
  BACKTRACESTRFUNC = STABBACKTRACESTR;
}

void stabs_finalization() {
  if (OPENED) CLOSESTABS();
}

}  // namespace runtime
