// The terminal's answer to ESC [ 6 n, where its cursor stands: ESC [ row ;
// column R, found among whatever other bytes arrive around it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/console_types.h"

namespace platform {

inline constexpr std::string_view kCursorPositionQuery = "\x1b[6n";

struct CursorReportScan {
  enum Result { kNone, kPartial, kFound };
  Result result = kNone;
  // kFound: the report is bytes [begin, end); the cell it names, 0-based.
  std::size_t begin = 0;
  std::size_t end = 0;
  Coord position;
};

// Looks for the first complete report in `bytes`; kPartial when there is
// none but the bytes end with the beginning of one. A report of a cell beyond
// the console's coordinates is none.
CursorReportScan find_cursor_report(std::string_view bytes);

}  // namespace platform
