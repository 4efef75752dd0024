/*
 * Writes the .debug_ sections of a PE image into a temporary ELF file and opens that file again
 * for reading. The constructor adds the sections first, then the table of their names, and
 * completes the header last, because the header holds the table's index. The Elf handle reads
 * through the temporary file's descriptor, so both last as long as the object.
 */
#include "tools/stabgen/debug_elf.h"

#include <gelf.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace stabgen {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + elf_errmsg(-1));
}

// A section of bytes that libelf writes as they are.
Elf_Scn* add_section(Elf* out, std::string_view bytes, std::size_t name, GElf_Word type) {
  Elf_Scn* scn = elf_newscn(out);
  Elf_Data* data = scn ? elf_newdata(scn) : nullptr;
  if (data == nullptr) fail("cannot add an ELF section");
  // libelf keeps this pointer and copies nothing, so the bytes must stay in place until
  // elf_update() has written them.
  data->d_buf = const_cast<char*>(bytes.data());
  data->d_size = bytes.size();
  data->d_type = ELF_T_BYTE;
  data->d_align = 1;
  data->d_version = EV_CURRENT;
  GElf_Shdr shdr;
  if (gelf_getshdr(scn, &shdr) == nullptr) fail("cannot read an ELF section header");
  shdr.sh_name = static_cast<GElf_Word>(name);
  shdr.sh_type = type;
  shdr.sh_flags = 0;
  shdr.sh_addralign = 1;
  if (gelf_update_shdr(scn, &shdr) == 0) fail("cannot write an ELF section header");
  return scn;
}

}  // namespace

DebugElf::DebugElf(const PeImage& image) {
  elf_version(EV_CURRENT);
  file_ = std::tmpfile();
  if (file_ == nullptr) throw std::runtime_error("cannot make a temporary file");
  const int fd = fileno(file_);
  Elf* out = elf_begin(fd, ELF_C_WRITE, nullptr);
  if (out == nullptr) fail("cannot start an ELF file");
  if (gelf_newehdr(out, image.pe32_plus ? ELFCLASS64 : ELFCLASS32) == nullptr)
    fail("cannot make an ELF header");

  // Section headers name their sections by offset into this string, where offset 0 is the empty
  // name. If .debug_info comes first it gets offset 1, and the next name starts at 1 + 11 + 1 =
  // 13.
  std::string names(1, '\0');
  for (const PeSection& s : image.sections) {
    if (!s.name.starts_with(".debug_")) continue;
    add_section(out, image.contents(s), names.size(), SHT_PROGBITS);
    names += s.name;
    names.push_back('\0');
  }
  // The table lists its own name too, and must be complete before it is added: appending later
  // could move the characters libelf points to.
  const std::size_t own_name = names.size();
  names += ".shstrtab";
  names.push_back('\0');
  Elf_Scn* names_scn = add_section(out, names, own_name, SHT_STRTAB);

  GElf_Ehdr ehdr;
  if (gelf_getehdr(out, &ehdr) == nullptr) fail("cannot read the ELF header");
  ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
  ehdr.e_type = ET_EXEC;
  ehdr.e_machine = image.pe32_plus ? EM_X86_64 : EM_386;
  ehdr.e_version = EV_CURRENT;
  ehdr.e_shstrndx = static_cast<GElf_Half>(elf_ndxscn(names_scn));
  if (gelf_update_ehdr(out, &ehdr) == 0) fail("cannot write the ELF header");
  if (elf_update(out, ELF_C_WRITE) < 0) fail("cannot write the ELF copy of the DWARF");
  // This ends the writing handle only; the descriptor stays open for the reading one.
  elf_end(out);

  elf_ = elf_begin(fd, ELF_C_READ, nullptr);
  if (elf_ == nullptr) fail("cannot read the ELF copy of the DWARF");
}

DebugElf::~DebugElf() {
  // The handle goes before the file it reads from; closing the file also deletes it.
  if (elf_) elf_end(elf_);
  if (file_) std::fclose(file_);
}

}  // namespace stabgen
