/*
 * Builds small ELF and PE images byte by byte in strings, and lets the back-trace module read
 * stabs tables from such an ELF file. Both writers work out every section's file offset before
 * they append its bytes, so the order of appending has to match the order of the sums. An
 * installed table goes from function descriptions through the build tool's code into a file in a
 * fresh directory, and the module is then reset to that path. The module's state is global: a
 * reset closes the table that was open before, so only the latest one installed is in use.
 */
#include "tests/support/stab_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "console/io_result.h"
#include "runtime/error_state.h"
#include "runtime/stab_backtrace.h"

namespace testing_support {
namespace {

// Appends the low bytes of the value, lowest first, whatever the host's byte order: 0x14C in 2
// bytes becomes 4C 01. Bits above the given width are dropped.
void put(std::string& out, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Over bytes already there.
void put_at(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// The fields in which one section header differs from another; the name is a position in the
// section-name table.
struct Placed {
  std::uint32_t name;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t type;
};

}  // namespace

void write_elf_file(const std::string& path, const std::vector<ElfSection>& sections,
                    bool headers_first, InSectionZero in_section_zero) {
  std::vector<ElfSection> all = sections;
  // The leading NUL makes position 0 the empty name, which the null section uses. With .stab and
  // .stabstr the names then stand at 1 and 7, and .shstrtab at 16.
  std::string names(1, '\0');
  std::vector<std::uint32_t> name_positions;
  for (const ElfSection& s : all) {
    name_positions.push_back(static_cast<std::uint32_t>(names.size()));
    names += s.name;
    names.push_back('\0');
  }
  const auto shstrtab_name = static_cast<std::uint32_t>(names.size());
  names += ".shstrtab";
  names.push_back('\0');

  const std::uint64_t count = all.size() + 2;  // the null section and .shstrtab
  const std::uint64_t headers_size = count * 64;
  // A section header takes 64 bytes, as the ELF header does. Two sections make a count of 4, so
  // with the headers first the names start at 64 + 256 = 320.
  std::uint64_t offset = 64 + (headers_first ? headers_size : 0);
  std::vector<Placed> placed;
  // Placed ahead of the caller's sections so that its index is 1 however many there are; the ELF
  // header and section 0 rely on that. Type 3 is SHT_STRTAB.
  placed.push_back({shstrtab_name, offset, names.size(), 3});
  offset += names.size();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const std::uint64_t size = all[k].claimed_size ? all[k].claimed_size : all[k].bytes.size();
    placed.push_back({name_positions[k], offset, size, all[k].type});
    // Advances by the real bytes and not by the claimed size, so a false size in one header leaves
    // the offsets of the sections after it right.
    offset += all[k].bytes.size();
  }
  const std::uint64_t headers_at = headers_first ? 64 : offset;

  std::string file;
  file +=
      "\x7f"
      "ELF";
  file.push_back(2);  // 64-bit
  file.push_back(1);  // little-endian
  file.push_back(1);  // version
  file.append(9, '\0');
  put(file, 2, 2);   // ET_EXEC
  put(file, 62, 2);  // x86-64
  put(file, 1, 4);   // version
  put(file, 0, 8);   // entry
  put(file, 0, 8);   // program headers
  put(file, headers_at, 8);
  put(file, 0, 4);                                         // flags
  put(file, 64, 2);                                        // header size
  put(file, 56, 2);                                        // program header size
  put(file, 0, 2);                                         // program headers
  put(file, 64, 2);                                        // section header size
  put(file, in_section_zero.count ? 0 : count, 2);         // sections
  put(file, in_section_zero.names_index ? 0xFFFF : 1, 2);  // .shstrtab is section 1

  std::string headers(64, '\0');                               // the null section
  // In a section header the size field starts at byte 32 and the link field at byte 40. Readers
  // look here when the ELF header holds the escape values written above.
  if (in_section_zero.count) put_at(headers, 32, count, 8);    // its size
  if (in_section_zero.names_index) put_at(headers, 40, 1, 4);  // its link
  for (const Placed& p : placed) {
    put(headers, p.name, 4);
    put(headers, p.type, 4);
    put(headers, 0, 8);  // flags
    put(headers, 0, 8);  // address
    put(headers, p.offset, 8);
    put(headers, p.size, 8);
    put(headers, 0, 4);  // link
    put(headers, 0, 4);  // info
    put(headers, 1, 8);  // alignment
    put(headers, 0, 8);  // entry size
  }
  // The same order as in the offset sums: headers here or at the end, then the names, then the
  // sections in the caller's order.
  if (headers_first) file += headers;
  file += names;
  for (const ElfSection& s : all) file += s.bytes;
  if (!headers_first) file += headers;

  write_file(path, file);
}

std::string pe_file_bytes(const std::vector<ElfSection>& sections, PeKind kind) {
  constexpr std::uint32_t kFileAlignment = 0x200;
  const bool plus = kind == PeKind::pe32_plus;
  const std::uint32_t optional_size = plus ? 240 : 224;
  // Rounds up to the file alignment: 0x201 gives 0x400, while 0 and 0x200 stay as they are.
  const auto padded = [](std::size_t n) {
    return static_cast<std::uint32_t>((n + kFileAlignment - 1) / kFileAlignment * kFileAlignment);
  };
  // Where the section table ends. A 64-bit image with two sections gives 132 + 20 + 240 + 80 =
  // 472, so its first section's bytes start at 512.
  const std::uint32_t headers_end =
      kPeFileHeaderAt + 20 + optional_size + static_cast<std::uint32_t>(sections.size()) * 40;

  std::string file = "MZ";
  // The four bytes at 0x3C of a DOS header hold the position of the PE signature.
  file.resize(0x3C, '\0');
  put(file, kPeSignatureAt, 4);
  file.resize(kPeSignatureAt, '\0');  // where a DOS stub would be
  // The explicit length keeps the two NULs, at which a plain literal would end.
  file += std::string("PE\0\0", 4);
  put(file, plus ? 0x8664 : 0x14C, 2);  // machine
  put(file, sections.size(), 2);
  put(file, 0, 4);  // time stamp
  put(file, 0, 4);  // symbol table
  put(file, 0, 4);  // symbols
  put(file, optional_size, 2);
  put(file, plus ? 0x22 : 0x102, 2);  // an executable image
  // The optional header: its magic, the image base 0x400000, the alignments
  // and the DLL characteristics (none), the rest left 0; its last 16 bytes
  // are filled, so that a section table looked for 224 bytes into a 64-bit
  // image's header finds no names there.
  const std::size_t optional = file.size();
  put(file, plus ? 0x20B : 0x10B, 2);
  file.append(optional_size - 2 - 16, '\0');
  // Overwrites bytes in place, so the length stays the same. Within this function it hides the
  // helper of the same name above.
  const auto put_at = [&file](std::size_t at, std::uint64_t value, int bytes) {
    std::string b;
    put(b, value, bytes);
    file.replace(at, b.size(), b);
  };
  // A 32-bit header has one more 4-byte field before the image base, which is why the base moves
  // from 24 to 28 and shrinks from 8 bytes to 4.
  put_at(optional + (plus ? 24 : 28), 0x400000, plus ? 8 : 4);
  put_at(optional + 32, 0x1000, 4);
  put_at(optional + 36, kFileAlignment, 4);
  file.append(16, 'x');

  std::uint32_t raw_offset = padded(headers_end);
  std::uint32_t address = 0x1000;
  for (const ElfSection& s : sections) {
    std::string name = s.name;
    // The name field is exactly 8 bytes: a shorter name is filled with NULs, a longer one is cut,
    // and .stabstr just fits with no NUL after it.
    name.resize(8, '\0');
    file += name;
    put(file, s.bytes.size(), 4);  // virtual size
    put(file, address, 4);
    put(file, s.claimed_size ? s.claimed_size : padded(s.bytes.size()), 4);
    put(file, raw_offset, 4);
    file.append(12, '\0');     // relocations and line numbers
    put(file, 0x42000040, 4);  // initialised, discardable, readable data
    raw_offset += padded(s.bytes.size());
    // The next multiple of 4 KiB, and at least one page, so that an empty section still has an
    // address of its own: 0x1001 bytes take 0x2000.
    address += std::max<std::uint32_t>(0x1000, (s.bytes.size() + 0xFFF) / 0x1000 * 0x1000);
  }
  file.resize(padded(headers_end), '\0');
  for (const ElfSection& s : sections) {
    file += s.bytes;
    file.resize(padded(file.size()), '\0');
  }
  return file;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The position is the length before the text is added, so "main" added first gets 1 and the next
// text 6. Equal texts are not shared; each call adds a new copy.
std::int32_t StabStrings::add(std::string_view text) {
  const auto position = static_cast<std::int32_t>(bytes_.size());
  bytes_ += text;
  bytes_.push_back('\0');
  return position;
}

std::string stab_bytes(const std::vector<stabgen::Record>& records) {
  stabgen::StabTable table;
  table.records = records;
  return stabgen::record_bytes(table);
}

std::string temporary_directory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sectorsum-stabs-XXXXXX";
  // Replaces the six X's in the string itself, so the pattern is the directory's path afterwards.
  // Removing the directory is left to the caller.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void reset_stabs_module(const std::string& executable) {
  // The old table is closed before the path changes, and the error code is cleared so that an
  // earlier test's failure is not carried into the next one.
  if (runtime::OPENED) runtime::CLOSESTABS();
  console::INOUTRES = 0;
  runtime::EXECUTABLEPATH = console::ShortString(executable);
  runtime::stabs_initialization();
}

InstalledStabTable::InstalledStabTable(std::vector<stabgen::Function> functions)
    : dir_(temporary_directory()), path_(dir_ + "/program") {
  const stabgen::StabTable table = stabgen::build_stab_table(std::move(functions));
  write_elf_file(path_, {{".stab", stabgen::record_bytes(table)}, {".stabstr", table.strings}});
  reset_stabs_module(path_);
}

InstalledStabTable::~InstalledStabTable() {
  // The table is closed before its file goes, and the file is removed before the directory because
  // rmdir takes only an empty one. The default back-trace function is put back for the tests that
  // follow.
  runtime::CLOSESTABS();
  runtime::BACKTRACESTRFUNC = runtime::SYSBACKTRACESTR;
  unlink(path_.c_str());
  rmdir(dir_.c_str());
}

void expect_line_info(const std::vector<LineInfoCase>& cases) {
  for (const LineInfoCase& c : cases) {
    console::ShortString function, source;
    std::uint32_t line = 0;
    runtime::GETLINEINFO(reinterpret_cast<void*>(c.address), function, source, line);
    // EXPECT and not ASSERT, so one wrong address does not hide the cases after it; each failure
    // shows the address in hexadecimal.
    EXPECT_EQ(function.view(), c.function) << std::hex << c.address;
    EXPECT_EQ(line, c.line) << std::hex << c.address;
    EXPECT_EQ(source.view(), c.source) << std::hex << c.address;
  }
}

}  // namespace testing_support
