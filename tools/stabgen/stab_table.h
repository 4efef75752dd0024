// Builds the stabs record table and string table from the functions of a
// linked program: per function its name, its code range, the source it was
// compiled from and the line rows of its code. The result is laid out so that
// the run-time's linear search finds, for any code address, the function, line
// and file it belongs to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace stabgen {

inline constexpr std::uint8_t kFunction = 0x24;
inline constexpr std::uint8_t kTextLine = 0x44;
inline constexpr std::uint8_t kSourceFile = 0x64;
inline constexpr std::uint8_t kIncludeFile = 0x84;
inline constexpr std::size_t kRecordSize = 12;

struct LineRow {
  std::uint64_t address;
  std::string file;  // full path
  std::uint32_t line;
};

struct Function {
  std::string name;
  bool external = true;
  std::uint64_t low = 0;   // first instruction
  std::uint64_t high = 0;  // one past the last
  std::string unit;        // full path of the compiled source
  std::vector<LineRow> lines;
};

struct Record {
  std::int32_t strpos;
  std::uint8_t type;
  std::uint8_t other;
  std::uint16_t desc;
  std::uint32_t value;
};

struct StabTable {
  std::vector<Record> records;  // the header first
  std::string strings;          // starts with the empty string
};

// The name as a reader of a report expects it: renamed when `renames` says so,
// and without ":" (the search cuts a name at its first ":"), which only
// qualified template arguments could bring in.
std::string report_name(std::string_view name, const std::map<std::string, std::string>& renames);

// Fails (std::runtime_error) when an address does not fit the records' 32 bits.
StabTable build_stab_table(std::vector<Function> functions);

// The table's bytes: 12 per record, little-endian.
std::string record_bytes(const StabTable& table);

}  // namespace stabgen
