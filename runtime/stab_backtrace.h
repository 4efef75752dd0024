// The symbolic back-trace: turns a code address into a line that names the
// function, the source line and the source file, from the stabs record table
// and string table that the build puts into the program's own executable (the
// sections ".stab" and ".stabstr"). Nothing is read before the first line is
// made; from then on the executable stays open. Every line scans the whole
// table from its start: there is no index and no cache.
#pragma once

#include <bit>
#include <cstdint>

#include "console/short_string.h"
#include "runtime/byte_file.h"

namespace runtime {

// One record of the table: 12 bytes, little-endian, no padding.
struct TSTAB {
  std::int32_t STRPOS;  // offset of the record's string in the string table
  std::uint8_t NTYPE;
  std::uint8_t NOTHER;  // not used here
  std::uint16_t NDESC;  // line records: the source line
  std::uint32_t NVALUE;
};
static_assert(sizeof(TSTAB) == 12);
// The records are read straight into TSTABs.
static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint8_t N_FUNCTION = 0x24;
inline constexpr std::uint8_t N_TEXTLINE = 0x44;
inline constexpr std::uint8_t N_DATALINE = 0x46;
inline constexpr std::uint8_t N_BSSLINE = 0x48;
inline constexpr std::uint8_t N_SOURCEFILE = 0x64;
inline constexpr std::uint8_t N_INCLUDEFILE = 0x84;

// Text line records count from the start of the function record before them.
inline constexpr bool STABSFUNCTIONRELATIVE = true;

// Records per read of the table.
inline constexpr int MAXSTABS = 40;

// The module's state. The best records of a search are the search's own
// (stab_search.h).
extern bool OPENED;
extern ByteFile STABFILE;
extern std::int64_t STABOFS;     // file offset of the record table, -1: not found
extern std::int64_t STABSTROFS;  // file offset of the string table, -1: not found
extern std::uint32_t STABCNT;
extern std::uintptr_t PROCESSADDRESS;  // taken from every address; 0 for our executables
extern std::uint32_t DIRLENGTH;        // the directory's part of the last source read
extern TSTAB STABS[MAXSTABS];          // the block of records read last

// One back-trace line: "  $", 8 hex digits, then the function, line and
// source that were found; at most 255 characters. The installed hook.
console::ShortString STABBACKTRACESTR(void* address);

// Function name and source of at most 254 characters each; line 0 when none.
// All empty when the tables cannot be had.
void GETLINEINFO(void* address, console::ShortString& function, console::ShortString& source,
                 std::uint32_t& line);

// Opens the executable named by EXECUTABLEPATH and finds its tables; on failure
// the file is closed again.
bool OPENSTABS();
// Finds the two tables in the section headers of the open file, ELF or PE as
// its first bytes say; false for any other kind of file.
bool find_stab_sections();
// The section lookup of an ELF file: the headers, named through the
// section-name table.
bool LOADELF();
// The section lookup of a PE image: the section table behind the DOS header,
// the file header and the optional header.
bool LOADPECOFF();
void CLOSESTABS();

// The module table's entry: the hook is installed at start, the file closed at
// the stop. Named after the module, as the table's other entries are.
void stabs_initialization();
void stabs_finalization();

}  // namespace runtime
