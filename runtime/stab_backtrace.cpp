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

// ELF64, as far as the section lookup needs it.
constexpr std::uint32_t kElfHeaderSize = 64;
constexpr std::uint32_t kSectionHeaderSize = 64;
constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kElfLittleEndian = 1;
constexpr std::uint32_t kSectionWithoutBytes = 8;  // SHT_NOBITS
constexpr std::uint16_t kNoSectionNumber = 0;      // count kept in section 0
constexpr std::uint16_t kSectionIndexEscape = 0xFFFF;

bool is_none(const TSTAB& s) {
  return s.STRPOS == 0 && s.NTYPE == 0 && s.NOTHER == 0 && s.NDESC == 0 && s.NVALUE == 0;
}

template <typename T>
T field(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

struct SectionHeader {
  std::uint32_t name;
  std::uint32_t type;
  std::uint32_t link;
  std::uint64_t offset;
  std::uint64_t size;
};

SectionHeader read_section_header(std::uint64_t table, std::uint16_t entry_size,
                                  std::uint64_t index) {
  std::uint8_t bytes[kSectionHeaderSize];
  seek_byte_file(STABFILE, static_cast<std::int64_t>(table + index * entry_size));
  IOCHECK();
  read_whole(STABFILE, bytes, sizeof bytes);
  IOCHECK();
  return {field<std::uint32_t>(bytes, 0), field<std::uint32_t>(bytes, 4),
          field<std::uint32_t>(bytes, 40), field<std::uint64_t>(bytes, 24),
          field<std::uint64_t>(bytes, 32)};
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

// The executables of this platform are ELF files, so the two tables are
// looked for where ELF keeps named sections: the section headers, named
// through the section-name string table.
bool LOADELF() {
  PROCESSADDRESS = 0;
  STABOFS = -1;
  STABSTROFS = -1;
  const std::int64_t size = byte_file_size(STABFILE);
  IOCHECK();
  if (size < kElfHeaderSize) return false;

  std::uint8_t header[kElfHeaderSize];
  seek_byte_file(STABFILE, 0);
  IOCHECK();
  read_whole(STABFILE, header, sizeof header);
  IOCHECK();
  if (std::memcmp(header,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header[4] != kElfClass64 || header[5] != kElfLittleEndian)
    return false;
  const auto table = field<std::uint64_t>(header, 0x28);
  const auto entry_size = field<std::uint16_t>(header, 0x3A);
  std::uint64_t count = field<std::uint16_t>(header, 0x3C);
  std::uint32_t names_index = field<std::uint16_t>(header, 0x3E);
  if (table == 0 || entry_size < kSectionHeaderSize) return false;
  // Files with very many sections keep the count and the name table's index
  // in section 0.
  if (count == kNoSectionNumber || names_index == kSectionIndexEscape) {
    const SectionHeader first = read_section_header(table, entry_size, 0);
    if (count == kNoSectionNumber) count = first.size;
    if (names_index == kSectionIndexEscape) names_index = first.link;
  }
  if (names_index >= count) return false;
  const std::int64_t names =
      static_cast<std::int64_t>(read_section_header(table, entry_size, names_index).offset);

  for (std::uint64_t k = 0; k < count; ++k) {
    const SectionHeader section = read_section_header(table, entry_size, k);
    if (section.type == kSectionWithoutBytes) continue;
    console::ShortString name;
    append_string(names + section.name, 9, name);
    // A later match replaces an earlier one.
    if (name.view() == ".stab") {
      STABOFS = static_cast<std::int64_t>(section.offset);
      STABCNT = static_cast<std::uint32_t>(section.size / sizeof(TSTAB));
    } else if (name.view() == ".stabstr") {
      STABSTROFS = static_cast<std::int64_t>(section.offset);
    }
  }
  return STABOFS != -1 && STABSTROFS != -1;
}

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
  if (LOADELF()) return true;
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
