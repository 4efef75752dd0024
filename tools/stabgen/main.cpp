// stabgen EXECUTABLE RECORDS STRINGS [--rename FROM=TO]...
//
// Reads the DWARF of a linked executable and writes the stabs record table
// and string table that its run-time error report reads back; the build adds
// both to the executable as the sections ".stab" and ".stabstr".
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/stabgen/dwarf_functions.h"
#include "tools/stabgen/stab_table.h"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s EXECUTABLE RECORDS STRINGS [--rename FROM=TO]...\n", argv[0]);
    return 2;
  }
  std::map<std::string, std::string> renames;
  for (int k = 4; k < argc; ++k) {
    const std::string option = argv[k];
    const std::size_t eq = k + 1 < argc ? std::string(argv[k + 1]).find('=') : std::string::npos;
    if (option != "--rename" || eq == std::string::npos) {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[k]);
      return 2;
    }
    const std::string pair = argv[++k];
    renames[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  try {
    const stabgen::StabTable table =
        stabgen::build_stab_table(stabgen::read_dwarf_functions(argv[1], renames));
    write_file(argv[2], stabgen::record_bytes(table));
    write_file(argv[3], table.strings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
