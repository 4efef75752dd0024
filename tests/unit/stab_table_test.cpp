// The tables the build tool makes, read back by the run-time's search: for a
// program whose functions interleave their sources, switch to headers and back
// and come in hot and cold parts, every address gets its own function, line
// and file.
#include "tools/stabgen/stab_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/stab_file.h"

namespace {

using stabgen::Function;
using stabgen::LineRow;

const std::string kA = "/src/a.cpp";
const std::string kB = "/src/b.cpp";
const std::string kH = "/inc/h.h";
const std::string kBare = "bare.cpp";

// Listed out of address order on purpose: the tool sorts.
std::vector<Function> program() {
  return {
      {"FB", true, 0x1100, 0x1180, kB, {{0x1100, kB, 5}, {0x1140, kB, 6}}},
      {"FA1",
       true,
       0x1000,
       0x1040,
       kA,
       {{0x1000, kA, 10},
        {0x1010, kH, 3},  // inlined from a header
        {0x1020, kA, 12},
        {0x1030, kA, 99},  // two rows at one address: the last one counts
        {0x1030, kA, 13},
        {0x1038, kA, 13},    // the same line again adds nothing
        {0x1050, kA, 77}}},  // outside the function: ignored
      {"FA2", false, 0x1200, 0x1220, kA, {{0x1200, kH, 7}, {0x1210, kH, 8}}},  // a header's
      {"FB", true, 0x1300, 0x1310, kB, {{0x1300, kB, 9}}},                     // FB's cold part
      {"FA3", true, 0x1400, 0x1410, kA, {}},                                   // no rows
      {"BARE", true, 0x1500, 0x1510, kBare, {{0x1500, kBare, 2}}},
  };
}

class StabTable : public ::testing::Test {
 protected:
  testing_support::InstalledStabTable table_{program()};
};

TEST_F(StabTable, EveryAddressFindsItsFunctionLineAndFile) {
  testing_support::expect_line_info({
      {0x1005, "FA1", 10, kA},
      {0x1015, "FA1", 3, kH},
      // return addresses at the start of a row: the line of the call, in the
      // file of the call, also where the row switches file
      {0x1010, "FA1", 10, kA},
      {0x1020, "FA1", 3, kH},
      {0x1025, "FA1", 12, kA},
      {0x1033, "FA1", 13, kA},
      {0x103F, "FA1", 13, kA},
      {0x1105, "FB", 5, kB},
      {0x1150, "FB", 6, kB},
      // the source's code starts again after another source's
      {0x1205, "FA2", 7, kH},
      {0x1215, "FA2", 8, kH},
      {0x1305, "FB", 9, kB},
      {0x1405, "FA3", 0, kA},
      {0x1505, "BARE", 2, kBare},
      // past the last function
      {0x7F0000001000, "BARE", 2, kBare},
      {0x0FFF, "", 0, ""},
  });
}

TEST_F(StabTable, TheRecordsHaveTheirTypesAndTheHeaderCountsThem) {
  const stabgen::StabTable table = stabgen::build_stab_table(program());
  ASSERT_FALSE(table.records.empty());
  EXPECT_EQ(table.records[0].type, 0);
  EXPECT_EQ(table.records[0].desc, table.records.size() - 1);
  EXPECT_EQ(table.records[0].value, table.strings.size());
  EXPECT_EQ(table.strings.front(), '\0');
  const std::string bytes = stabgen::record_bytes(table);
  ASSERT_EQ(bytes.size(), 12 * table.records.size());
  // The first source: a directory and a file record at the first function.
  const stabgen::Record& dir = table.records[1];
  const stabgen::Record& file = table.records[2];
  EXPECT_EQ(dir.type, stabgen::kSourceFile);
  EXPECT_EQ(file.type, stabgen::kSourceFile);
  EXPECT_EQ(dir.value, 0x1000u);
  EXPECT_EQ(file.value, 0x1000u);
  EXPECT_STREQ(table.strings.c_str() + dir.strpos, "/src/");
  EXPECT_STREQ(table.strings.c_str() + file.strpos, "a.cpp");
  EXPECT_EQ(table.records[3].type, stabgen::kFunction);
  EXPECT_STREQ(table.strings.c_str() + table.records[3].strpos, "FA1:F");
  // Little-endian: the first function's address in bytes 8 to 11 of its record.
  EXPECT_EQ(bytes.substr(3 * 12 + 8, 4), std::string("\x00\x10\x00\x00", 4));
}

TEST(StabTableBuild, AnAddressAbove32BitsIsRefused) {
  std::vector<Function> functions = {{"F", true, 0x100000000, 0x100000010, kA, {}}};
  EXPECT_THROW(stabgen::build_stab_table(functions), std::runtime_error);
}

TEST(ReportName, RenamesAndNeverKeepsAColon) {
  const std::map<std::string, std::string> renames = {{"main_block", "main"}};
  EXPECT_EQ(stabgen::report_name("main_block", renames), "main");
  EXPECT_EQ(stabgen::report_name("INPUTOUTPUT", renames), "INPUTOUTPUT");
  EXPECT_EQ(stabgen::report_name("vector<std::string>", renames), "vector<std..string>");
}

}  // namespace
