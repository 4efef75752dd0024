#include "runtime/stab_backtrace.h"

#include <cstring>
#include <string_view>

#include "console/io_result.h"
#include "console/number_text.h"
#include "runtime/checks.h"
#include "runtime/error_state.h"

namespace runtime {

bool OPENED = false;
ByteFile STABFILE;
std::int64_t STABOFS = -1;
std::int64_t STABSTROFS = -1;
std::uint32_t STABCNT = 0;
std::uintptr_t PROCESSADDRESS = 0;
TSTAB FUNCSTAB{}, LINESTAB{}, DIRSTAB{}, FILESTAB{};
std::uint32_t DIRLENGTH = 0;
TSTAB STABS[MAXSTABS];

namespace {

constexpr TSTAB kNone{};
constexpr std::uint32_t kNameLimit = 254;

bool is_none(const TSTAB& s) {
  return s.STRPOS == 0 && s.NTYPE == 0 && s.NOTHER == 0 && s.NDESC == 0 && s.NVALUE == 0;
}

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

  // Compared at the width of an address: an address past every record (in a
  // shared library) falls to the last function, its last line and source.
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address) - PROCESSADDRESS;
  FUNCSTAB = kNone;
  FILESTAB = kNone;
  DIRSTAB = kNone;
  LINESTAB = kNone;
  TSTAB last_function = kNone;
  bool found = false;

  seek_byte_file(STABFILE, STABOFS);
  IOCHECK();
  std::uint32_t left = STABCNT;
  while (left != 0) {
    const std::uint32_t wanted = left < MAXSTABS ? left : MAXSTABS;
    std::uint32_t done = 0;
    read_bytes(STABFILE, STABS, wanted * sizeof(TSTAB), done);
    IOCHECK();
    const std::uint32_t n = done / sizeof(TSTAB);
    // The section claimed more records than the file holds.
    if (n == 0) break;
    for (std::uint32_t k = 0; k < n; ++k) {
      TSTAB& s = STABS[k];
      switch (s.NTYPE) {
        case N_TEXTLINE:
          s.NVALUE += last_function.NVALUE;
          [[fallthrough]];
        case N_DATALINE:
        case N_BSSLINE:
          if (s.NVALUE <= a && s.NVALUE > LINESTAB.NVALUE) {
            // A return address that begins a line: the call was on the line
            // before, which stays the best one.
            if (s.NVALUE == a)
              found = true;
            else
              LINESTAB = s;
          }
          break;
        case N_FUNCTION:
          last_function = s;
          if (s.NVALUE <= a && s.NVALUE > FUNCSTAB.NVALUE) {
            FUNCSTAB = s;
            LINESTAB = kNone;
          }
          break;
        case N_SOURCEFILE:
        case N_INCLUDEFILE:
          if (s.NVALUE <= a && s.NVALUE >= FILESTAB.NVALUE) {
            // A second record at the same place names the file of the
            // directory the first one named.
            DIRSTAB = s.NVALUE == FILESTAB.NVALUE && s.NTYPE == FILESTAB.NTYPE ? FILESTAB : kNone;
            FILESTAB = s;
            LINESTAB = kNone;
            if (s.NTYPE == N_SOURCEFILE) {
              FUNCSTAB = kNone;
              last_function = kNone;
            }
          }
          break;
        default:
          break;
      }
    }
    left -= n;
    if (found) break;
  }

  line = LINESTAB.NDESC;
  DIRLENGTH = 0;
  if (!is_none(DIRSTAB)) {
    append_string(string_position(DIRSTAB), kNameLimit, source);
    DIRLENGTH = source.length;
  }
  if (!is_none(FILESTAB)) append_string(string_position(FILESTAB), kNameLimit - DIRLENGTH, source);
  if (!is_none(FUNCSTAB)) {
    append_string(string_position(FUNCSTAB), kNameLimit, function);
    const void* colon = std::memchr(function.chars, ':', function.length);
    if (colon) function.cut(static_cast<const char*>(colon) - function.chars);
  }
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
