// The Windows program as it is shipped: its stab records, which the run-time
// error report reads, and none of the DWARF they were made from, which the
// loader would only map.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/stabgen/pe_image.h"

namespace {

TEST(ShippedImage, CarriesItsStabRecordsAndNoDwarf) {
  std::ifstream in(SECTORSUM_WINE_EXE, std::ios::binary);
  ASSERT_TRUE(in) << SECTORSUM_WINE_EXE;
  const stabgen::PeImage image =
      stabgen::read_pe_image(std::string(std::istreambuf_iterator<char>(in), {}));
  for (const char* records : {".stab", ".stabstr"}) {
    const stabgen::PeSection* section = image.find(records);
    ASSERT_NE(section, nullptr) << records;
    EXPECT_FALSE(image.contents(*section).empty()) << records;
  }
  for (const stabgen::PeSection& section : image.sections)
    EXPECT_FALSE(section.name.starts_with(".debug")) << section.name;
}

}  // namespace
