/*
 * Gives find_cursor_report strings of terminal input and checks whether it sees a whole cursor
 * report, the beginning of one or none. For a whole one, the bytes it takes up and the cell it
 * names must match as well. A partial result differs from none in that further bytes could still
 * complete the report.
 */
#include "platform/linux/terminal/cursor_query.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::CursorReportScan;
using platform::find_cursor_report;

TEST(CursorReport, IsFoundAmongTypedKeysAndTellsApartWhatIsNotOne) {
  // The terminal sends the row first and counts from 1, so ESC[12;40R means column 39, row 11. The
  // end is one past the R: behind "ab", the six bytes of ESC[3;4R run from 2 to 8. Row 65541 is
  // 65540 from 0, which 16 bits would turn into 4.
  const struct {
    std::string bytes;
    CursorReportScan::Result result;
    std::size_t begin, end;
    int column, row;  // 0-based
  } cases[] = {
      {"\x1b[12;40R", CursorReportScan::kFound, 0, 8, 39, 11},
      {"ab\x1b[3;4Rcd", CursorReportScan::kFound, 2, 8, 3, 2},
      {"\x1b[A\x1b[25;1R", CursorReportScan::kFound, 3, 10, 0, 24},  // an arrow key first
      {"\x1b[1;5A\x1b[2;2R", CursorReportScan::kFound, 6, 12, 1, 1},
      {"\x1b", CursorReportScan::kPartial, 0, 0, 0, 0},
      {"x\x1b[12", CursorReportScan::kPartial, 0, 0, 0, 0},
      {"\x1b[12;", CursorReportScan::kPartial, 0, 0, 0, 0},
      {"\x1b[12;3", CursorReportScan::kPartial, 0, 0, 0, 0},
      {"", CursorReportScan::kNone, 0, 0, 0, 0},
      {"typed", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[A", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[;5R", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[0;0R", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[123456;1R", CursorReportScan::kNone, 0, 0, 0, 0},
      // The last cell a console coordinate holds; beyond it, numbers that
      // would wrap round to another cell are no answer.
      {"\x1b[32768;32768R", CursorReportScan::kFound, 0, 14, 32767, 32767},
      {"\x1b[44664;22R", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[65541;1R", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[1;32769R", CursorReportScan::kNone, 0, 0, 0, 0},
      {"\x1b[99999;5R\x1b[3;4R", CursorReportScan::kFound, 10, 16, 3, 2},
      {"\x1bO5R", CursorReportScan::kNone, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CursorReportScan scan = find_cursor_report(c.bytes);
    EXPECT_EQ(scan.result, c.result) << testing::PrintToString(c.bytes);
    // Without a report the table's zeros are only fillers, so neither range nor position is
    // compared.
    if (c.result != CursorReportScan::kFound) continue;
    EXPECT_EQ(scan.begin, c.begin) << testing::PrintToString(c.bytes);
    EXPECT_EQ(scan.end, c.end) << testing::PrintToString(c.bytes);
    EXPECT_EQ(scan.position, (platform::Coord{static_cast<std::int16_t>(c.column),
                                              static_cast<std::int16_t>(c.row)}))
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
