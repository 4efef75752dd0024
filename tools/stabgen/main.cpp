// stabgen EXECUTABLE RECORDS STRINGS [--placement FILE] [--rename FROM=TO]...
//
// Reads the DWARF of a linked executable (an ELF file, or a Windows PE image)
// and writes the stabs record table and string table that its run-time error
// report reads back; the build adds both to the executable as the sections
// ".stab" and ".stabstr". With --placement, FILE gets the objcopy options
// (a response file) that the sections need besides their contents: none for
// ELF, their addresses behind the image's last section for PE.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/stabgen/dwarf_functions.h"
#include "tools/stabgen/pe_image.h"
#include "tools/stabgen/stab_table.h"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s EXECUTABLE RECORDS STRINGS [--placement FILE] [--rename FROM=TO]...\n",
                 argv[0]);
    return 2;
  }
  std::map<std::string, std::string> renames;
  std::string placement;
  for (int k = 4; k < argc; ++k) {
    const std::string option = argv[k];
    const std::string value = k + 1 < argc ? argv[k + 1] : "";
    const std::size_t eq = value.find('=');
    if (option == "--placement" && !value.empty()) {
      placement = value;
    } else if (option == "--rename" && eq != std::string::npos) {
      renames[value.substr(0, eq)] = value.substr(eq + 1);
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[k]);
      return 2;
    }
    ++k;
  }
  try {
    const std::string path = argv[1];
    std::string bytes = read_file(path);
    stabgen::StabTable table;
    std::string options;
    if (stabgen::is_pe_image(bytes)) {
      const stabgen::PeImage image = stabgen::read_pe_image(std::move(bytes));
      table = stabgen::build_stab_table(stabgen::read_pe_dwarf_functions(image, path, renames));
      options = stabgen::pe_stab_placement(image, table.records.size() * stabgen::kRecordSize);
    } else {
      table = stabgen::build_stab_table(stabgen::read_dwarf_functions(path, renames));
    }
    write_file(argv[2], stabgen::record_bytes(table));
    write_file(argv[3], table.strings);
    if (!placement.empty()) write_file(placement, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
