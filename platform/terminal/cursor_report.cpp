#include "platform/terminal/cursor_report.h"

#include <cstdint>
#include <limits>

namespace platform {
namespace {

// Rows and columns of a terminal fit in 5 digits; longer is not a report.
constexpr int kMaxDigits = 5;
// The last row or column, 1-based, that a console coordinate holds: a larger
// number would wrap round to some other cell.
constexpr int kMaxCoordinate = std::numeric_limits<std::int16_t>::max() + 1;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Matches ESC [ digits ; digits R at `at`: kFound with its end and numbers,
// kPartial when the bytes run out inside it, kNone when it is something else.
CursorReportScan::Result match_at(std::string_view bytes, std::size_t at, std::size_t& end,
                                  int& row, int& column) {
  std::size_t k = at + 1;
  if (k == bytes.size()) return CursorReportScan::kPartial;
  if (bytes[k++] != '[') return CursorReportScan::kNone;
  int* number = &row;
  for (int field = 0; field < 2; ++field) {
    *number = 0;
    int digits = 0;
    while (k < bytes.size() && is_digit(bytes[k])) {
      if (++digits > kMaxDigits) return CursorReportScan::kNone;
      *number = *number * 10 + (bytes[k++] - '0');
    }
    if (k == bytes.size()) return CursorReportScan::kPartial;
    if (digits == 0 || bytes[k++] != (field == 0 ? ';' : 'R')) return CursorReportScan::kNone;
    number = &column;
  }
  end = k;
  return CursorReportScan::kFound;
}

}  // namespace

CursorReportScan find_cursor_report(std::string_view bytes) {
  CursorReportScan scan;
  for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    std::size_t end = 0;
    int row = 0;
    int column = 0;
    const CursorReportScan::Result r = match_at(bytes, at, end, row, column);
    if (r == CursorReportScan::kFound && row > 0 && column > 0 && row <= kMaxCoordinate &&
        column <= kMaxCoordinate) {
      scan.result = CursorReportScan::kFound;
      scan.begin = at;
      scan.end = end;
      scan.position =
          Coord{static_cast<std::int16_t>(column - 1), static_cast<std::int16_t>(row - 1)};
      return scan;
    }
    if (r == CursorReportScan::kPartial) scan.result = CursorReportScan::kPartial;
  }
  return scan;
}

}  // namespace platform
