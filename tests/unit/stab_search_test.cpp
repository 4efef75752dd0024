// The search's steps record by record, without a file: which records become
// the best ones for an address, and when the search knows it can stop.
#include "runtime/stab_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using runtime::LineSearch;
using runtime::N_BSSLINE;
using runtime::N_DATALINE;
using runtime::N_FUNCTION;
using runtime::N_INCLUDEFILE;
using runtime::N_SOURCEFILE;
using runtime::N_TEXTLINE;
using runtime::TSTAB;

// STRPOS tells the records apart; NDESC is a line record's line.
TSTAB record(std::int32_t id, std::uint8_t type, std::uint32_t value, std::uint16_t line = 0) {
  return TSTAB{id, type, 0, line, value};
}

LineSearch search(std::uintptr_t address, const std::vector<TSTAB>& records) {
  LineSearch s;
  s.address = address;
  for (const TSTAB& r : records) runtime::take_stab(s, r);
  return s;
}

// What a search ended with: the ids of its best records (0: none), the line
// and its absolute address, and whether it found an exact match.
struct Outcome {
  std::int32_t function;
  std::int32_t line;
  std::int32_t directory;
  std::int32_t file;
  std::uint16_t line_number;
  std::uint32_t line_address;
  bool found;
};

Outcome outcome(const LineSearch& s) {
  return {s.FUNCSTAB.STRPOS, s.LINESTAB.STRPOS, s.DIRSTAB.STRPOS, s.FILESTAB.STRPOS,
          s.LINESTAB.NDESC,  s.LINESTAB.NVALUE, s.found};
}

void expect_outcome(const LineSearch& s, const Outcome& want, const char* what) {
  const Outcome got = outcome(s);
  EXPECT_EQ(got.function, want.function) << what;
  EXPECT_EQ(got.line, want.line) << what;
  EXPECT_EQ(got.directory, want.directory) << what;
  EXPECT_EQ(got.file, want.file) << what;
  EXPECT_EQ(got.line_number, want.line_number) << what;
  EXPECT_EQ(got.line_address, want.line_address) << what;
  EXPECT_EQ(got.found, want.found) << what;
}

TEST(StabSearch, EachRecordTypeMovesTheBestRecordsAsItsRuleSays) {
  // A source with its directory, a function with text lines relative to it,
  // an include switch, and a second source with a function and absolute lines.
  const std::vector<TSTAB> table = {
      record(0, 0, 0),  // the header record
      record(1, N_SOURCEFILE, 0x1000),
      record(2, N_SOURCEFILE, 0x1000),
      record(3, N_FUNCTION, 0x1000),
      record(4, N_TEXTLINE, 0x00, 10),
      record(5, N_TEXTLINE, 0x10, 11),
      record(6, N_INCLUDEFILE, 0x1020),
      record(7, N_TEXTLINE, 0x30, 12),
      record(8, N_SOURCEFILE, 0x2000),
      record(9, N_FUNCTION, 0x2000),
      record(10, N_DATALINE, 0x2010, 20),
      record(11, N_BSSLINE, 0x2020, 21),
      record(12, 0x80, 0x2021, 99),  // a type the search skips
  };
  struct Case {
    const char* what;
    std::uintptr_t address;
    Outcome want;
  };
  const Case cases[] = {
      {"a text line counts from its function", 0x1015, {3, 5, 1, 2, 11, 0x1010, false}},
      {"a line that begins at the address leaves the line before",
       0x1010,
       {3, 4, 1, 2, 10, 0x1000, true}},
      {"a function's first instruction has no line yet", 0x1000, {3, 0, 1, 2, 0, 0, true}},
      {"an include switch drops the line and the directory", 0x1025, {3, 0, 0, 6, 0, 0, false}},
      {"the lines after an include switch count again", 0x1035, {3, 7, 0, 6, 12, 0x1030, false}},
      {"a new source drops the function before it", 0x2005, {9, 0, 0, 8, 0, 0, false}},
      {"data and bss lines are absolute", 0x2015, {9, 10, 0, 8, 20, 0x2010, false}},
      {"the last line, whatever follows it", 0x2025, {9, 11, 0, 8, 21, 0x2020, false}},
      {"past every record: the last function, line and source",
       0x7F0012345678,
       {9, 11, 0, 8, 21, 0x2020, false}},
      {"below every record: nothing", 0x0FFF, {0, 0, 0, 0, 0, 0, false}},
  };
  for (const Case& c : cases) expect_outcome(search(c.address, table), c.want, c.what);
}

TEST(StabSearch, AFunctionAfterASourceCountsItsLinesFromItselfAlone) {
  // A new source forgets the function before it, so a text line that comes
  // before the next function record counts from 0.
  const LineSearch s =
      search(0x3050, {record(1, N_SOURCEFILE, 0x1000), record(2, N_FUNCTION, 0x1000),
                      record(3, N_SOURCEFILE, 0x3000), record(4, N_TEXTLINE, 0x3040, 7)});
  expect_outcome(s, {0, 4, 0, 3, 7, 0x3040, false}, "line after a new source");
}

TEST(StabSearch, ASourcePairOfTwoTypesIsNoDirectoryAndFile) {
  const LineSearch s =
      search(0x1005, {record(1, N_SOURCEFILE, 0x1000), record(2, N_INCLUDEFILE, 0x1000)});
  expect_outcome(s, {0, 0, 0, 2, 0, 0, false}, "source then include at one place");
}

}  // namespace
