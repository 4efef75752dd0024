// The search of one back-trace line over the record table, one record at a
// time in table order: the function, line and source records that are the
// best so far for one address. It reads no file: GETLINEINFO feeds it the
// records it reads and then reads the strings of the best ones.
#pragma once

#include <cstdint>

#include "runtime/stab_backtrace.h"

namespace runtime {

inline bool is_none(const TSTAB& s) {
  return s.STRPOS == 0 && s.NTYPE == 0 && s.NOTHER == 0 && s.NDESC == 0 && s.NVALUE == 0;
}

// The state of one search. A record that is all zero is "none"; the line
// record's NVALUE is absolute.
struct LineSearch {
  // The code address searched for, PROCESSADDRESS taken off. Compared at the
  // width of an address: an address past every record (in a shared library)
  // falls to the last function, its last line and source.
  std::uintptr_t address = 0;
  TSTAB FUNCSTAB{}, LINESTAB{}, DIRSTAB{}, FILESTAB{};
  // The function record last seen: text line records count from it.
  TSTAB last_function{};
  // A line record begins at the address itself: no later block can do better.
  bool found = false;
};

// Takes the next record of the table into the search; records of other types
// than the six named in stab_backtrace.h change nothing.
void take_stab(LineSearch& search, const TSTAB& s);

}  // namespace runtime
