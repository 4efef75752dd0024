// Code inlined from another routine is reported at the place of its call in
// the function it lies in: the tables made from the rows the call sites give,
// read back by the run-time's search.
#include "tools/stabgen/inlined_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/stab_file.h"
#include "tools/stabgen/stab_table.h"

namespace {

using stabgen::Function;
using stabgen::InlinedCall;
using stabgen::LineRow;
using stabgen::rows_at_call_sites;

const std::string kA = "/src/a.cpp";
const std::string kB = "/src/b.cpp";
const std::string kH = "/inc/h.h";

Function function(std::string name, std::uint64_t low, std::uint64_t high, std::string unit,
                  const std::vector<LineRow>& rows, const std::vector<InlinedCall>& calls) {
  return {std::move(name), true, low, high, unit, rows_at_call_sites(rows, calls, low, high)};
}

std::vector<Function> program() {
  // F's calls, the last one with code in its hot and in its cold part.
  const std::vector<InlinedCall> f_calls = {
      {0x1018, 0x1030, kA, 11},  // covers the header's rows 3 and 4
      // starts inside line 12's row: the call stands on line 13 of a
      // statement that begins on 12
      {0x1038, 0x1044, kA, 13},
      {0x1070, 0x1080, kA, 14},
      {0x1300, 0x1308, kA, 14},
  };
  return {
      function("F", 0x1000, 0x1080, kA,
               {{0x1000, kA, 10},
                {0x1010, kA, 11},
                {0x1018, kH, 3},
                {0x1020, kH, 4},
                {0x1030, kA, 12},
                {0x1040, kH, 7},
                {0x1044, kA, 12},
                {0x1050, kA, 13},
                {0x1070, kH, 20}},
               f_calls),
      // a call on the function's first instruction
      function("G", 0x1100, 0x1120, kB, {{0x1100, kH, 1}, {0x1110, kB, 5}},
               {{0x1100, 0x1110, kB, 4}}),
      // a function of the header itself, with no calls, stays in the header
      function("H", 0x1200, 0x1210, kA, {{0x1200, kH, 30}, {0x1208, kH, 31}}, {}),
      function("F", 0x1300, 0x1310, kA, {{0x1300, kH, 21}, {0x1308, kA, 15}}, f_calls),
  };
}

class InlinedCalls : public ::testing::Test {
 protected:
  testing_support::InstalledStabTable table_{program()};
};

TEST_F(InlinedCalls, AnAddressInsideACallGetsTheCallsPlace) {
  testing_support::expect_line_info({
      {0x1014, "F", 11, kA},
      {0x101C, "F", 11, kA},
      {0x1024, "F", 11, kA},
      // after the call: the function's own rows again
      {0x1034, "F", 12, kA},
      {0x1030, "F", 11, kA},  // a return address at the end of the call
      // a call starting inside a row, and the rest of that row after it
      {0x103A, "F", 13, kA},
      {0x1042, "F", 13, kA},
      {0x1046, "F", 12, kA},
      {0x1044, "F", 13, kA},
      {0x1060, "F", 13, kA},
      // a call reaching to the end of the hot part, and into the cold part
      {0x1078, "F", 14, kA},
      {0x1304, "F", 14, kA},
      {0x130C, "F", 15, kA},
      {0x1104, "G", 4, kB},
      {0x1114, "G", 5, kB},
      {0x1204, "H", 30, kH},
      {0x120C, "H", 31, kH},
  });
}

TEST(InlinedCallRows, NoRowNamesTheInlinedFileAndCallsOutsideTheRangeAddNothing) {
  const std::vector<LineRow> rows = {{0x10, kA, 1}, {0x18, kH, 2}, {0x20, kA, 3}};
  const std::vector<InlinedCall> calls = {{0x18, 0x20, kA, 1}, {0x40, 0x48, kA, 9}};
  const std::vector<LineRow> out = rows_at_call_sites(rows, calls, 0x10, 0x30);
  ASSERT_EQ(out.size(), 3u);
  for (const LineRow& r : out) EXPECT_EQ(r.file, kA) << std::hex << r.address;
  EXPECT_EQ(out[1].address, 0x18u);
  EXPECT_EQ(out[1].line, 1u);
  EXPECT_EQ(out[2].line, 3u);
}

}  // namespace
