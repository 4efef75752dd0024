// Small ELF files holding hand-built stabs tables, for the back-trace tests:
// an ELF64 header, the sections' bytes and their section headers (with the
// section-name table), nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stabgen/stab_table.h"

namespace testing_support {

struct ElfSection {
  std::string name;
  std::string bytes;
  // The size written into the section header; 0: the size of `bytes`.
  std::uint64_t claimed_size = 0;
  std::uint32_t type = 1;  // SHT_PROGBITS
};

// Which of the header's section count and section-name table index stand
// in section 0 instead, as in a file with very many sections: the header then
// holds 0 for the count and 0xFFFF (SHN_XINDEX) for the index.
struct InSectionZero {
  bool count = false;
  bool names_index = false;
};

// The sections' bytes follow the header, the section headers come last, or,
// with `headers_first`, right after the ELF header, so that the last section's
// bytes end the file.
void write_elf_file(const std::string& path, const std::vector<ElfSection>& sections,
                    bool headers_first = false, InSectionZero in_section_zero = {});

// A PE image as far as the back-trace and stabgen read it: the DOS header, at
// kPeSignatureAt the signature, the file header (an executable) and an
// optional header of its kind's size (224 bytes for a 32-bit image, 240 for a
// 64-bit one; image base 0x400000, sections aligned to 4 KiB in memory), the
// section headers, then each section's bytes padded to 512 as an image's are.
// The sections follow each other from 0x1000 on. A section's raw size is its
// padded size unless `claimed_size` says otherwise.
enum class PeKind { pe32, pe32_plus };
inline constexpr std::uint32_t kPeSignatureAt = 0x80;
inline constexpr std::uint32_t kPeFileHeaderAt = kPeSignatureAt + 4;
inline constexpr std::uint32_t kPeOptionalHeaderAt = kPeFileHeaderAt + 20;
std::string pe_file_bytes(const std::vector<ElfSection>& sections, PeKind kind);

void write_file(const std::string& path, const std::string& bytes);

// A string table that hands out positions: the empty string is at 0.
class StabStrings {
 public:
  StabStrings() : bytes_(1, '\0') {}
  std::int32_t add(std::string_view text);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string stab_bytes(const std::vector<stabgen::Record>& records);

// A fresh directory for the files of one test process.
std::string temporary_directory();

// The back-trace module as at start-up: closed, its hook installed.
void reset_stabs_module(const std::string& executable);

// The tables that the build tool makes of `functions`, in a small ELF file
// that the back-trace module reads as the program's own, for as long as the
// object lives.
class InstalledStabTable {
 public:
  explicit InstalledStabTable(std::vector<stabgen::Function> functions);
  ~InstalledStabTable();
  InstalledStabTable(const InstalledStabTable&) = delete;
  InstalledStabTable& operator=(const InstalledStabTable&) = delete;

 private:
  std::string dir_;
  std::string path_;
};

// What the installed tables give an address: its function, line and source.
struct LineInfoCase {
  std::uintptr_t address;
  const char* function;
  std::uint32_t line;
  std::string source;
};

// Expects GETLINEINFO to find for each address what its case says.
void expect_line_info(const std::vector<LineInfoCase>& cases);

}  // namespace testing_support
