// A Windows executable (a PE image) as stabgen reads it: where it is loaded,
// its sections with their full names, and the bytes of each. The DWARF that
// GCC writes for Windows sits in sections of the image like any others, its
// addresses already those the image runs at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stabgen {

struct PeSection {
  std::string name;                   // a name over 8 bytes comes from the COFF string table
  std::uint32_t virtual_address = 0;  // from the image base
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_size = 0;  // padded to the file alignment
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;
};

struct PeImage {
  bool pe32_plus = false;  // a 64-bit image
  std::uint64_t image_base = 0;
  std::uint32_t section_alignment = 0;
  std::uint16_t file_characteristics = 0;
  std::uint16_t dll_characteristics = 0;
  std::vector<PeSection> sections;
  std::string bytes;  // the whole file

  bool is_code(const PeSection& s) const;
  // The section's bytes as the image holds them, without the padding.
  std::string_view contents(const PeSection& s) const;
  const PeSection* find(std::string_view name) const;
  // True when the image can only run at its image base, where its DWARF says
  // its code is: an executable, not a DLL, without address randomisation.
  bool runs_where_linked() const;
};

// A PE image starts with the DOS header's "MZ".
bool is_pe_image(std::string_view bytes);

// Throws std::runtime_error when the bytes are not a PE image.
PeImage read_pe_image(std::string bytes);

// The objcopy options that give the tables' sections their place in the image:
// one option or value per line (an objcopy response file), the two sections
// one after the other, each at a section boundary, behind the image's last
// section other than themselves.
std::string pe_stab_placement(const PeImage& image, std::uint64_t records_size);

}  // namespace stabgen
