/*
 * Turns the bytes of a PE file into a PeImage and works out load addresses for the two stabs
 * sections. read_pe_image follows the headers from the DOS header to the section table, reading
 * numbers through the bounds-checked field(), and then moves the whole file into the image. The
 * PeImage methods work on that copy and the section list, so they need a filled image.
 * pe_stab_placement uses only the section layout, image base and alignment.
 */
#include "tools/stabgen/pe_image.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace stabgen {
namespace {

constexpr std::uint32_t kSignature = 0x4550;  // "PE\0\0"
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::uint32_t kCode = 0x00000020;     // IMAGE_SCN_CNT_CODE
constexpr std::uint32_t kExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDll = 0x2000;
constexpr std::uint16_t kDynamicBase = 0x0040;

// The check subtracts rather than adding to offset, so a huge offset cannot wrap past it. memcpy
// allows fields at unaligned offsets; the value is taken in the host's byte order.
template <typename T>
T field(const std::string& bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
    throw std::runtime_error("PE image cut short");
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Multiples stay as they are: with alignment 0x1000, 0x5234 gives 0x6000 and 0x6000 stays 0x6000.
std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) {
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

bool is_table_section(const PeSection& s) {
  return s.name == ".stab" || s.name == ".stabstr";
}

// A name of 8 bytes or fewer stands in the header; a longer one is "/" and
// the decimal offset of the name in the string table behind the symbols.
std::string section_name(const std::string& bytes, std::size_t header, std::size_t strings) {
  std::string name(bytes.data() + header, 8);
  // An 8-byte name has no terminating zero in the header; the string's own terminator stops strlen
  // there.
  name.resize(std::strlen(name.c_str()));
  if (name.size() < 2 || name[0] != '/') return name;
  const std::size_t at = strings + std::stoul(name.substr(1));
  if (strings == 0 || at >= bytes.size()) throw std::runtime_error("PE section name out of file");
  return std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, bytes.size() - at));
}

}  // namespace

bool is_pe_image(std::string_view bytes) {
  return bytes.size() >= 2 && bytes.substr(0, 2) == "MZ";
}

bool PeImage::is_code(const PeSection& s) const {
  return (s.characteristics & (kCode | kExecute)) != 0;
}

std::string_view PeImage::contents(const PeSection& s) const {
  // The raw size includes file padding, while the virtual size can exceed what the file stores.
  // Virtual 0x1234 with raw 0x1400 gives 0x1234 bytes; virtual 0x3000 with raw 0x200 gives 0x200.
  const std::uint32_t size =
      s.virtual_size != 0 ? std::min(s.virtual_size, s.raw_size) : s.raw_size;
  if (s.raw_offset > bytes.size() || bytes.size() - s.raw_offset < size)
    throw std::runtime_error("PE section " + s.name + " beyond the end of the file");
  // The view points into `bytes`, so it must not outlive the image.
  return std::string_view(bytes).substr(s.raw_offset, size);
}

const PeSection* PeImage::find(std::string_view name) const {
  for (const PeSection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

bool PeImage::runs_where_linked() const {
  return (file_characteristics & kExecutableImage) != 0 && (file_characteristics & kDll) == 0 &&
         (dll_characteristics & kDynamicBase) == 0;
}

PeImage read_pe_image(std::string bytes) {
  if (!is_pe_image(bytes)) throw std::runtime_error("not a PE image");
  PeImage image;
  const std::size_t pe = field<std::uint32_t>(bytes, 0x3C);
  if (field<std::uint32_t>(bytes, pe) != kSignature) throw std::runtime_error("no PE signature");
  const std::size_t file_header = pe + 4;
  const auto count = field<std::uint16_t>(bytes, file_header + 2);
  const std::size_t symbols = field<std::uint32_t>(bytes, file_header + 8);
  const std::size_t symbol_count = field<std::uint32_t>(bytes, file_header + 12);
  const auto optional_size = field<std::uint16_t>(bytes, file_header + 16);
  image.file_characteristics = field<std::uint16_t>(bytes, file_header + 18);

  const std::size_t optional = file_header + kFileHeaderSize;
  const auto magic = field<std::uint16_t>(bytes, optional);
  if (magic != kMagic32 && magic != kMagic64) throw std::runtime_error("not a PE executable image");
  image.pe32_plus = magic == kMagic64;
  // The 32-bit header has an extra 4-byte field before a 4-byte base; the 64-bit one has an 8-byte
  // base instead. Both end at offset 32, so the reads below serve both.
  image.image_base = image.pe32_plus ? field<std::uint64_t>(bytes, optional + 24)
                                     : field<std::uint32_t>(bytes, optional + 28);
  image.section_alignment = field<std::uint32_t>(bytes, optional + 32);
  image.dll_characteristics = field<std::uint16_t>(bytes, optional + 70);

  // The string table directly follows the symbols; 0 tells section_name that there is none.
  const std::size_t strings = symbols == 0 ? 0 : symbols + symbol_count * kSymbolSize;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t header = optional + optional_size + k * kSectionHeaderSize;
    // section_name reads its 8 header bytes unchecked, so this test must come first.
    if (header + kSectionHeaderSize > bytes.size()) throw std::runtime_error("PE image cut short");
    PeSection s;
    s.name = section_name(bytes, header, strings);
    s.virtual_size = field<std::uint32_t>(bytes, header + 8);
    s.virtual_address = field<std::uint32_t>(bytes, header + 12);
    s.raw_size = field<std::uint32_t>(bytes, header + 16);
    s.raw_offset = field<std::uint32_t>(bytes, header + 20);
    s.characteristics = field<std::uint32_t>(bytes, header + 36);
    image.sections.push_back(std::move(s));
  }
  image.bytes = std::move(bytes);
  return image;
}

std::string pe_stab_placement(const PeImage& image, std::uint64_t records_size) {
  std::uint64_t end = 0;
  for (const PeSection& s : image.sections) {
    if (is_table_section(s)) continue;
    const std::uint32_t size = s.virtual_size != 0 ? s.virtual_size : s.raw_size;
    end = std::max(end, round_up(std::uint64_t{s.virtual_address} + size, image.section_alignment));
  }
  const std::uint64_t records = image.image_base + end;
  const std::uint64_t strings = records + round_up(records_size, image.section_alignment);
  std::ostringstream out;
  out << std::hex << "--change-section-address\n.stab=0x" << records
      << "\n--change-section-address\n.stabstr=0x" << strings << "\n";
  return out.str();
}

}  // namespace stabgen
