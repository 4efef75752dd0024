#include "runtime/stab_search.h"

namespace runtime {
namespace {

constexpr TSTAB kNone{};

bool at_or_below(const TSTAB& s, const LineSearch& search) {
  return s.NVALUE <= search.address;
}

// `line` with its absolute address.
void take_line(LineSearch& search, const TSTAB& line) {
  if (!at_or_below(line, search) || line.NVALUE <= search.LINESTAB.NVALUE) return;
  // A return address that begins a line: the call was on the line before,
  // which stays the best one.
  if (line.NVALUE == search.address)
    search.found = true;
  else
    search.LINESTAB = line;
}

void take_function(LineSearch& search, const TSTAB& function) {
  search.last_function = function;
  if (!at_or_below(function, search) || function.NVALUE <= search.FUNCSTAB.NVALUE) return;
  search.FUNCSTAB = function;
  search.LINESTAB = kNone;
}

void take_source(LineSearch& search, const TSTAB& source) {
  if (!at_or_below(source, search) || source.NVALUE < search.FILESTAB.NVALUE) return;
  // A second record at the same place names the file of the directory the
  // first one named.
  const bool names_file_of_directory =
      source.NVALUE == search.FILESTAB.NVALUE && source.NTYPE == search.FILESTAB.NTYPE;
  search.DIRSTAB = names_file_of_directory ? search.FILESTAB : kNone;
  search.FILESTAB = source;
  search.LINESTAB = kNone;
  if (source.NTYPE == N_SOURCEFILE) {
    search.FUNCSTAB = kNone;
    search.last_function = kNone;
  }
}

}  // namespace

void take_stab(LineSearch& search, const TSTAB& s) {
  switch (s.NTYPE) {
    case N_TEXTLINE: {
      TSTAB line = s;
      line.NVALUE += search.last_function.NVALUE;
      take_line(search, line);
      break;
    }
    case N_DATALINE:
    case N_BSSLINE:
      take_line(search, s);
      break;
    case N_FUNCTION:
      take_function(search, s);
      break;
    case N_SOURCEFILE:
    case N_INCLUDEFILE:
      take_source(search, s);
      break;
    default:
      break;
  }
}

}  // namespace runtime
