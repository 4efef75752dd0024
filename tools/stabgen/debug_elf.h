// libdw reads DWARF from ELF files only. A PE image keeps its DWARF in
// sections of the same names, so those sections are copied byte for byte
// into a temporary ELF file of the image's width, for libdw to read there.
#pragma once

#include <libelf.h>

#include <cstdio>

#include "tools/stabgen/pe_image.h"

namespace stabgen {

class DebugElf {
 public:
  // Throws std::runtime_error when libelf cannot make the copy.
  explicit DebugElf(const PeImage& image);
  ~DebugElf();
  DebugElf(const DebugElf&) = delete;
  DebugElf& operator=(const DebugElf&) = delete;

  Elf* elf() const { return elf_; }

 private:
  std::FILE* file_ = nullptr;
  Elf* elf_ = nullptr;
};

}  // namespace stabgen
