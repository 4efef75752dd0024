#include "tools/stabgen/stab_table.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace stabgen {
namespace {

std::uint32_t address32(std::uint64_t address) {
  if (address > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("code address above 32 bits: the records cannot hold it");
  return static_cast<std::uint32_t>(address);
}

class TableWriter {
 public:
  TableWriter() {
    table_.strings.push_back('\0');
    table_.records.push_back({0, 0, 0, 0, 0});  // the header, completed by finish()
  }

  // A source as a directory record ("/" at its end) and a file record at the
  // same address; a name without a directory as one record.
  void source(std::uint8_t type, const std::string& path, std::uint64_t address) {
    const std::size_t slash = path.rfind('/');
    const std::uint32_t value = address32(address);
    if (slash != std::string::npos) add(type, 0, value, path.substr(0, slash + 1));
    add(type, 0, value, slash == std::string::npos ? path : path.substr(slash + 1));
  }

  void function(const Function& f) {
    add(kFunction, 0, address32(f.low), f.name + (f.external ? ":F" : ":f"));
  }

  void line(std::uint32_t line, std::uint64_t offset) {
    const std::uint16_t desc = line > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(line);
    table_.records.push_back({0, kTextLine, 0, desc, address32(offset)});
  }

  StabTable finish() {
    // Like a compiler's header: the number of records after it and the size of
    // the strings.
    Record& header = table_.records.front();
    header.desc = static_cast<std::uint16_t>(table_.records.size() - 1);
    header.value = static_cast<std::uint32_t>(table_.strings.size());
    return std::move(table_);
  }

 private:
  void add(std::uint8_t type, std::uint16_t desc, std::uint32_t value, const std::string& text) {
    table_.records.push_back({string_position(text), type, 0, desc, value});
  }

  std::int32_t string_position(const std::string& text) {
    auto [it, inserted] = positions_.try_emplace(text, 0);
    if (inserted) {
      if (table_.strings.size() >
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::runtime_error("string table above 2 GiB");
      it->second = static_cast<std::int32_t>(table_.strings.size());
      table_.strings += text;
      table_.strings.push_back('\0');
    }
    return it->second;
  }

  StabTable table_;
  std::unordered_map<std::string, std::int32_t> positions_;
};

// One row per address (the last one given for it), and only where the file or
// the line changes: the search takes the last row at or below an address.
std::vector<LineRow> line_starts(const Function& f) {
  std::vector<LineRow> rows;
  for (const LineRow& r : f.lines)
    if (r.address >= f.low && r.address < f.high) rows.push_back(r);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LineRow& x, const LineRow& y) { return x.address < y.address; });
  std::vector<LineRow> out;
  for (LineRow& r : rows) {
    if (!out.empty() && out.back().address == r.address) out.pop_back();
    if (!out.empty() && out.back().file == r.file && out.back().line == r.line) continue;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string report_name(std::string_view name, const std::map<std::string, std::string>& renames) {
  const auto renamed = renames.find(std::string(name));
  std::string out = renamed != renames.end() ? renamed->second : std::string(name);
  std::replace(out.begin(), out.end(), ':', '.');
  return out;
}

// The functions go out in address order. Each run of functions from one
// compiled source starts with that source's records: the search keeps the
// last source record at or below the address, and a source record forgets the
// function found so far, so a source whose code is spread over the program
// (inline functions kept once, cold parts) gets its records again wherever its
// code starts again. Inside a function, each change of file is a switch record
// just inside the new file's first row.
StabTable build_stab_table(std::vector<Function> functions) {
  std::stable_sort(functions.begin(), functions.end(),
                   [](const Function& x, const Function& y) { return x.low < y.low; });
  TableWriter writer;
  const std::string* unit = nullptr;
  std::string file;
  for (const Function& f : functions) {
    if (unit == nullptr || *unit != f.unit) {
      writer.source(kSourceFile, f.unit, f.low);
      unit = &f.unit;
      file = f.unit;
    }
    writer.function(f);
    const std::vector<LineRow> rows = line_starts(f);
    // Code before the first row, or a function without rows, belongs to the
    // file of its first row, else to the compiled source.
    const std::string& first_file = rows.empty() ? f.unit : rows.front().file;
    if (first_file != file) {
      writer.source(kIncludeFile, first_file, f.low);
      file = first_file;
    }
    for (const LineRow& r : rows) {
      if (r.file != file) {
        // One byte into the row's first instruction, where no instruction
        // starts: an address at the very start of the row is a return address
        // (or a fault on the first instruction), reported with the line
        // before, and that line is in the file before.
        writer.source(kIncludeFile, r.file, r.address + 1);
        file = r.file;
      }
      writer.line(r.line, r.address - f.low);
    }
  }
  return writer.finish();
}

std::string record_bytes(const StabTable& table) {
  std::string out;
  out.reserve(table.records.size() * kRecordSize);
  auto put = [&out](std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  for (const Record& r : table.records) {
    put(static_cast<std::uint32_t>(r.strpos), 4);
    put(r.type, 1);
    put(r.other, 1);
    put(r.desc, 2);
    put(r.value, 4);
  }
  return out;
}

}  // namespace stabgen
