/*
 * Turns the DWARF of a linked ELF or PE executable into a list of functions with their line rows,
 * sorted by start address. Both entry points gather the ranges that hold code, open a Dwarf handle
 * and pass the two to functions_of, which sends the compile and partial units through one
 * UnitReader. For each unit the reader loads the path, line rows and file table first, because the
 * walk over the DIE tree that follows draws on them. Each subprogram range then gets its slice of
 * the rows, which rows_at_call_sites combines with the inlined calls.
 */
#include "tools/stabgen/dwarf_functions.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "tools/stabgen/debug_elf.h"
#include "tools/stabgen/inlined_calls.h"
#include "tools/stabgen/pe_image.h"

namespace stabgen {
namespace {

// Half open: high is the first address past the code, so a section at 0x1000 of size 0x200 is
// {0x1000, 0x1200}.
struct CodeRange {
  std::uint64_t low;
  std::uint64_t high;
};

// Works on the text alone and never touches the disk, so sources need not exist here. Unit names,
// line rows and call files all pass through it, so that "/src/a/../b.cpp" and "/src/b.cpp" compare
// equal.
std::string normal_path(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// The code sections of the linked file: a function whose range lies outside
// them was dropped by the linker (a duplicate inline function), and its DWARF
// was left behind with its address set to 0 or a tombstone.
std::vector<CodeRange> code_sections(Elf* elf) {
  std::vector<CodeRange> out;
  Elf_Scn* scn = nullptr;
  while ((scn = elf_nextscn(elf, scn)) != nullptr) {
    GElf_Shdr shdr;
    if (gelf_getshdr(scn, &shdr) == nullptr) continue;
    if ((shdr.sh_flags & SHF_EXECINSTR) && shdr.sh_type == SHT_PROGBITS && shdr.sh_size > 0)
      out.push_back({shdr.sh_addr, shdr.sh_addr + shdr.sh_size});
  }
  return out;
}

// The whole range must fit in one section, and may end exactly where it ends: with code at 0x1000
// to 0x2000, 0x1ff0 to 0x2000 passes and 0x1ff0 to 0x2010 does not. Empty and reversed ranges are
// refused.
bool in_code(const std::vector<CodeRange>& code, std::uint64_t low, std::uint64_t high) {
  if (low == 0 || high <= low) return false;
  return std::any_of(code.begin(), code.end(),
                     [&](const CodeRange& c) { return low >= c.low && high <= c.high; });
}

std::string string_attribute(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attr;
  // The integrating lookup follows DW_AT_abstract_origin and DW_AT_specification, so a definition
  // that only refers to its declaration still yields the declaration's name.
  if (dwarf_attr_integrate(die, name, &attr) == nullptr) return {};
  const char* text = dwarf_formstring(&attr);
  return text ? text : std::string();
}

// A relative name is joined to the compilation directory: "src/../a.cpp" compiled in "/w" gives
// "/w/a.cpp". Without that directory the name stays relative.
std::string unit_path(Dwarf_Die* cu) {
  std::string name = string_attribute(cu, DW_AT_name);
  if (!name.empty() && name.front() != '/') {
    const std::string dir = string_attribute(cu, DW_AT_comp_dir);
    if (!dir.empty()) name = dir + "/" + name;
  }
  return normal_path(name);
}

// The unit's line rows in address order, without the end-of-sequence rows.
std::vector<LineRow> unit_lines(Dwarf_Die* cu) {
  std::vector<LineRow> rows;
  Dwarf_Lines* lines = nullptr;
  size_t count = 0;
  if (dwarf_getsrclines(cu, &lines, &count) != 0) return rows;
  for (size_t k = 0; k < count; ++k) {
    Dwarf_Line* line = dwarf_onesrcline(lines, k);
    if (line == nullptr) continue;
    bool end = false;
    Dwarf_Addr address = 0;
    int number = 0;
    // An end-of-sequence row holds the address just past the code, which may be where another
    // function starts; kept, it would give that function a false line.
    if (dwarf_lineendsequence(line, &end) != 0 || end) continue;
    if (dwarf_lineaddr(line, &address) != 0 || dwarf_lineno(line, &number) != 0) continue;
    const char* file = dwarf_linesrc(line, nullptr, nullptr);
    rows.push_back({address, file ? normal_path(file) : std::string(),
                    static_cast<std::uint32_t>(number < 0 ? 0 : number)});
  }
  // The binary searches in add need this order. The sort is stable so that rows sharing an address
  // stay as the line table had them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LineRow& x, const LineRow& y) { return x.address < y.address; });
  return rows;
}

// Reads one unit at a time and appends to the caller's vector. It keeps references to the code
// ranges, renames and output, which must outlive it; the remaining members belong to the current
// unit and are replaced by each read.
class UnitReader {
 public:
  UnitReader(const std::vector<CodeRange>& code, const std::map<std::string, std::string>& renames,
             std::vector<Function>& out)
      : code_(code), renames_(renames), out_(out) {}

  void read(Dwarf_Die* cu) {
    unit_ = unit_path(cu);
    rows_ = unit_lines(cu);
    files_ = nullptr;
    file_count_ = 0;
    if (dwarf_getsrcfiles(cu, &files_, &file_count_) != 0) files_ = nullptr;
    walk(cu);
  }

 private:
  // Descends into every DIE, not just subprograms, since functions also sit inside namespaces,
  // classes and other functions.
  void walk(Dwarf_Die* parent) {
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0) return;
    do {
      if (dwarf_tag(&child) == DW_TAG_subprogram) add(&child);
      walk(&child);
    } while (dwarf_siblingof(&child, &child) == 0);
  }

  void add(Dwarf_Die* die) {
    const std::string name = string_attribute(die, DW_AT_name);
    if (name.empty()) return;
    bool external = false;
    Dwarf_Attribute attr;
    if (dwarf_attr_integrate(die, DW_AT_external, &attr) != nullptr)
      dwarf_formflag(&attr, &external);
    const std::vector<InlinedCall> calls = inlined_calls(die);
    Dwarf_Addr base = 0, low = 0, high = 0;
    ptrdiff_t offset = 0;
    // dwarf_ranges returns the offset to resume from, 0 after the last range and a negative value
    // on error. A declaration without code has no ranges and so adds nothing.
    while ((offset = dwarf_ranges(die, offset, &base, &low, &high)) > 0) {
      if (!in_code(code_, low, high)) continue;
      Function f;
      f.name = report_name(name, renames_);
      f.external = external;
      f.low = low;
      f.high = high;
      f.unit = unit_;
      const auto by_address = [](const LineRow& r, std::uint64_t a) { return r.address < a; };
      // Takes the rows with low <= address < high: of rows at 0x10, 0x14 and 0x20, the range 0x14
      // to 0x20 gets only the one at 0x14.
      auto first = std::lower_bound(rows_.begin(), rows_.end(), low, by_address);
      auto last = std::lower_bound(first, rows_.end(), high, by_address);
      f.lines = rows_at_call_sites(std::vector<LineRow>(first, last), calls, low, high);
      out_.push_back(std::move(f));
    }
  }

  // The inlined calls the subprogram makes itself, in its own body or its
  // blocks; calls inlined into those stand at their place.
  std::vector<InlinedCall> inlined_calls(Dwarf_Die* subprogram) {
    std::vector<InlinedCall> calls;
    collect_calls(subprogram, calls);
    return calls;
  }

  void collect_calls(Dwarf_Die* parent, std::vector<InlinedCall>& calls) {
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0) return;
    do {
      const int tag = dwarf_tag(&child);
      if (tag == DW_TAG_inlined_subroutine)
        add_call(&child, calls);
      else if (tag != DW_TAG_subprogram)
        collect_calls(&child, calls);
    } while (dwarf_siblingof(&child, &child) == 0);
  }

  void add_call(Dwarf_Die* die, std::vector<InlinedCall>& calls) {
    Dwarf_Attribute attr;
    Dwarf_Word file = 0, line = 0;
    if (dwarf_attr(die, DW_AT_call_file, &attr) == nullptr || dwarf_formudata(&attr, &file) != 0)
      return;
    if (dwarf_attr(die, DW_AT_call_line, &attr) == nullptr || dwarf_formudata(&attr, &line) != 0)
      return;
    // The call file is an index into this unit's file table, so it means nothing with another
    // unit's; a call whose file cannot be resolved is dropped.
    const char* name =
        files_ && file < file_count_ ? dwarf_filesrc(files_, file, nullptr, nullptr) : nullptr;
    if (name == nullptr) return;
    const std::string path = normal_path(name);
    Dwarf_Addr base = 0, low = 0, high = 0;
    ptrdiff_t offset = 0;
    // A call whose code is scattered yields one entry per range, all with the same file and line.
    while ((offset = dwarf_ranges(die, offset, &base, &low, &high)) > 0)
      calls.push_back({low, high, path, static_cast<std::uint32_t>(line)});
  }

  const std::vector<CodeRange>& code_;
  const std::map<std::string, std::string>& renames_;
  std::vector<Function>& out_;
  std::string unit_;
  std::vector<LineRow> rows_;
  Dwarf_Files* files_ = nullptr;
  size_t file_count_ = 0;
};

// Every function of the units of `dwarf`, in address order.
std::vector<Function> functions_of(Dwarf* dwarf, const std::vector<CodeRange>& code,
                                   const std::map<std::string, std::string>& renames) {
  std::vector<Function> functions;
  UnitReader reader(code, renames, functions);
  Dwarf_CU* cu = nullptr;
  Dwarf_Die cu_die;
  Dwarf_Half version = 0;
  std::uint8_t unit_type = 0;
  while (dwarf_get_units(dwarf, cu, &cu, &version, &unit_type, &cu_die, nullptr) == 0) {
    if (unit_type == DW_UT_compile || unit_type == DW_UT_partial) reader.read(&cu_die);
  }

  // One entry per start address: a concrete copy and its declaration can both
  // carry the range.
  std::stable_sort(functions.begin(), functions.end(),
                   [](const Function& x, const Function& y) { return x.low < y.low; });
  // Only neighbours are compared, hence the sort first; of entries with equal starts, the one read
  // first stays.
  functions.erase(std::unique(functions.begin(), functions.end(),
                              [](const Function& x, const Function& y) { return x.low == y.low; }),
                  functions.end());
  return functions;
}

}  // namespace

std::vector<Function> read_dwarf_functions(const std::string& path,
                                           const std::map<std::string, std::string>& renames) {
  // libelf requires this call before elf_begin, which fails otherwise.
  elf_version(EV_CURRENT);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
  // A null handle is not reported until the file type has been checked, so that a file that is not
  // ELF gets the message that fits it.
  Dwarf* dwarf = elf ? dwarf_begin_elf(elf, DWARF_C_READ, nullptr) : nullptr;
  // Closes in reverse order of opening, as the Dwarf handle reads through the Elf, and the Elf
  // through the descriptor.
  auto release = [&] {
    if (dwarf) dwarf_end(dwarf);
    if (elf) elf_end(elf);
    close(fd);
  };
  GElf_Ehdr ehdr;
  if (elf == nullptr || gelf_getehdr(elf, &ehdr) == nullptr) {
    release();
    throw std::runtime_error(path + " is not an ELF file");
  }
  // The run-time looks addresses up as they are, so the code must run where it
  // was linked.
  if (ehdr.e_type != ET_EXEC) {
    release();
    throw std::runtime_error(path + " is not a position-dependent executable");
  }
  if (dwarf == nullptr) {
    release();
    throw std::runtime_error(path + " has no DWARF");
  }
  std::vector<Function> functions = functions_of(dwarf, code_sections(elf), renames);
  release();
  return functions;
}

// GCC's DWARF for Windows holds the addresses the image runs at, its image
// base included, as long as the loader keeps that base.
std::vector<Function> read_pe_dwarf_functions(const PeImage& image, const std::string& path,
                                              const std::map<std::string, std::string>& renames) {
  if (!image.runs_where_linked())
    throw std::runtime_error(path +
                             " may be loaded away from its image base: link it with "
                             "--disable-dynamicbase");
  // Section addresses are relative to the image base while the DWARF's include it: base 0x400000
  // and a section at 0x1000 of size 0x200 give 0x401000 to 0x401200.
  std::vector<CodeRange> code;
  for (const PeSection& s : image.sections)
    if (image.is_code(s))
      code.push_back({image.image_base + s.virtual_address,
                      image.image_base + s.virtual_address + s.virtual_size});
  // Owns the Elf that the Dwarf handle reads, so it must live until after dwarf_end.
  const DebugElf copy(image);
  Dwarf* dwarf = dwarf_begin_elf(copy.elf(), DWARF_C_READ, nullptr);
  if (dwarf == nullptr) throw std::runtime_error(path + " has no DWARF: " + dwarf_errmsg(-1));
  std::vector<Function> functions = functions_of(dwarf, code, renames);
  dwarf_end(dwarf);
  return functions;
}

}  // namespace stabgen
