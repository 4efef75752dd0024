// The functions of a linked executable as its DWARF describes them: every
// subprogram with code, one entry per address range (a function split into a
// hot and a cold part gives two), with the line rows of that range.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/stabgen/pe_image.h"
#include "tools/stabgen/stab_table.h"

namespace stabgen {

// Names are DW_AT_name (no namespaces or classes), passed through report_name
// with `renames`. Throws std::runtime_error when the file cannot be read or is
// not a position-dependent executable.
std::vector<Function> read_dwarf_functions(const std::string& path,
                                           const std::map<std::string, std::string>& renames);

// The same for a Windows executable read into `image` from `path`; it must
// keep its image base (no address randomisation).
std::vector<Function> read_pe_dwarf_functions(const PeImage& image, const std::string& path,
                                              const std::map<std::string, std::string>& renames);

}  // namespace stabgen
