// Where the two tables lie in the program's own file. The program is an ELF
// file on Linux and a PE image on Windows; both lookups are plain reads of the
// headers, chosen by the file's first bytes, so the same code serves both
// builds and each can be tried on files of the other kind.
#include <cstring>

#include "runtime/checks.h"
#include "runtime/stab_backtrace.h"

namespace runtime {
namespace {

// ELF64, as far as the section lookup needs it.
constexpr char kElfMagic[] = {'\x7f', 'E', 'L', 'F'};
constexpr std::uint32_t kElfHeaderSize = 64;
constexpr std::uint32_t kSectionHeaderSize = 64;
constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kElfLittleEndian = 1;
constexpr std::uint32_t kSectionWithoutBytes = 8;  // SHT_NOBITS
constexpr std::uint16_t kNoSectionNumber = 0;      // count kept in section 0
constexpr std::uint16_t kSectionIndexEscape = 0xFFFF;
constexpr std::uint32_t kElfNameLimit = 9;  // ".stabstr" and its NUL

// PE/COFF: the DOS header with the offset of the signature at 0x3C, then the
// signature, the file header, the optional header and the section table.
constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kSignatureOffsetField = 0x3C;
constexpr std::uint32_t kPeSignature = 0x4550;  // "PE\0\0"
constexpr std::uint32_t kSignatureAndFileHeaderSize = 4 + 20;
constexpr std::uint32_t kPeSectionHeaderSize = 40;

template <typename T>
T field(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

void read_at(std::int64_t position, void* bytes, std::uint32_t count) {
  seek_byte_file(STABFILE, position);
  IOCHECK();
  read_whole(STABFILE, bytes, count);
  IOCHECK();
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
  read_at(static_cast<std::int64_t>(table + index * entry_size), bytes, sizeof bytes);
  return {field<std::uint32_t>(bytes, 0), field<std::uint32_t>(bytes, 4),
          field<std::uint32_t>(bytes, 40), field<std::uint64_t>(bytes, 24),
          field<std::uint64_t>(bytes, 32)};
}

// The section's name from the section-name table, cut after as many bytes as
// the longest name looked for has; "" past the end of the file.
std::string_view section_name(std::int64_t position, char (&bytes)[kElfNameLimit]) {
  std::uint32_t done = 0;
  seek_byte_file(STABFILE, position);
  IOCHECK();
  read_bytes(STABFILE, bytes, sizeof bytes, done);
  IOCHECK();
  const void* nul = std::memchr(bytes, '\0', done);
  return std::string_view(bytes, nul ? static_cast<const char*>(nul) - bytes : done);
}

// Both lookups start with nothing found, and read the file's first header;
// false when the file is too short to hold it.
template <std::size_t N>
bool start_lookup(std::uint8_t (&header)[N]) {
  PROCESSADDRESS = 0;
  STABOFS = -1;
  STABSTROFS = -1;
  const std::int64_t size = byte_file_size(STABFILE);
  IOCHECK();
  if (size < static_cast<std::int64_t>(N)) return false;
  read_at(0, header, N);
  return true;
}

}  // namespace

bool find_stab_sections() {
  char magic[4];
  std::uint32_t done = 0;
  seek_byte_file(STABFILE, 0);
  IOCHECK();
  read_bytes(STABFILE, magic, sizeof magic, done);
  IOCHECK();
  if (done >= 2 && std::memcmp(magic, "MZ", 2) == 0) return LOADPECOFF();
  if (done == 4 && std::memcmp(magic, kElfMagic, 4) == 0) return LOADELF();
  return false;
}

bool LOADELF() {
  std::uint8_t header[kElfHeaderSize];
  if (!start_lookup(header)) return false;
  if (std::memcmp(header, kElfMagic, 4) != 0 || header[4] != kElfClass64 ||
      header[5] != kElfLittleEndian)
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
    char bytes[kElfNameLimit];
    const std::string_view name = section_name(names + section.name, bytes);
    // A later match replaces an earlier one.
    if (name == ".stab") {
      STABOFS = static_cast<std::int64_t>(section.offset);
      STABCNT = static_cast<std::uint32_t>(section.size / sizeof(TSTAB));
    } else if (name == ".stabstr") {
      STABSTROFS = static_cast<std::int64_t>(section.offset);
    }
  }
  return STABOFS != -1 && STABSTROFS != -1;
}

bool LOADPECOFF() {
  std::uint8_t dos[kDosHeaderSize];
  if (!start_lookup(dos)) return false;
  const std::int64_t signature_at = field<std::uint32_t>(dos, kSignatureOffsetField);
  std::uint8_t headers[kSignatureAndFileHeaderSize];
  read_at(signature_at, headers, sizeof headers);
  if (field<std::uint32_t>(headers, 0) != kPeSignature) return false;
  const auto count = field<std::uint16_t>(headers, 4 + 2);
  // The optional header's size is in the file header: 224 bytes in a 32-bit
  // image, 240 in a 64-bit one.
  const auto optional_size = field<std::uint16_t>(headers, 4 + 16);

  seek_byte_file(STABFILE, signature_at + kSignatureAndFileHeaderSize + optional_size);
  IOCHECK();
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint8_t section[kPeSectionHeaderSize];
    read_whole(STABFILE, section, sizeof section);
    IOCHECK();
    // ".stab" and ".stabstr": a name of at most 8 bytes is kept in the header
    // itself. A later match replaces an earlier one.
    if (section[1] != 's' || section[2] != 't' || section[4] != 'b') continue;
    const auto raw_size = field<std::uint32_t>(section, 16);
    const auto raw_offset = field<std::uint32_t>(section, 20);
    if (section[5] == 's' && section[6] == 't') {
      STABSTROFS = raw_offset;
    } else {
      STABOFS = raw_offset;
      STABCNT = raw_size / sizeof(TSTAB);
    }
  }
  return STABOFS != -1 && STABSTROFS != -1;
}

}  // namespace runtime
