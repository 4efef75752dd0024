// stabgen's reading of a PE image: its kind, base and sections, whether it
// runs where it was linked, and where the tables' sections go in it.
#include "tools/stabgen/pe_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/stab_file.h"

namespace {

using testing_support::PeKind;

TEST(PeImage, ReadsTheKindTheBaseAndTheSectionsOfEitherKind) {
  for (const PeKind kind : {PeKind::pe32, PeKind::pe32_plus}) {
    const stabgen::PeImage image = stabgen::read_pe_image(testing_support::pe_file_bytes(
        {{".text", std::string(0x1800, '\xC3')}, {".data", "abc"}}, kind));
    EXPECT_EQ(image.pe32_plus, kind == PeKind::pe32_plus);
    EXPECT_EQ(image.image_base, 0x400000u);
    ASSERT_EQ(image.sections.size(), 2u);
    EXPECT_EQ(image.sections[1].name, ".data");
    EXPECT_EQ(image.sections[1].virtual_address, 0x3000u);
    EXPECT_EQ(image.contents(image.sections[1]), "abc");  // without the padding
    EXPECT_EQ(image.find(".text"), &image.sections[0]);
    EXPECT_EQ(image.find(".bss"), nullptr);
  }
  EXPECT_THROW(stabgen::read_pe_image("MZ"), std::runtime_error);
  EXPECT_THROW(stabgen::read_pe_image(std::string(200, '\0')), std::runtime_error);
}

// Only an executable without address randomisation is sure to run at its
// image base, where its DWARF puts the code.
TEST(PeImage, RunsWhereLinkedOnlyAsAnExecutableWithoutADynamicBase) {
  struct Case {
    const char* name;
    std::size_t at;
    unsigned char byte;
    bool runs_where_linked;
  };
  const Case cases[] = {
      {"executable", 0, 0, true},
      {"dynamic base", testing_support::kPeOptionalHeaderAt + 70, 0x40, false},
      {"DLL", testing_support::kPeFileHeaderAt + 19, 0x21, false},
      {"not executable", testing_support::kPeFileHeaderAt + 18, 0x00, false},
  };
  for (const Case& c : cases) {
    std::string bytes = testing_support::pe_file_bytes({{".text", "\xC3"}}, PeKind::pe32);
    if (c.at != 0) bytes[c.at] = static_cast<char>(c.byte);
    EXPECT_EQ(stabgen::read_pe_image(bytes).runs_where_linked(), c.runs_where_linked) << c.name;
  }
}

// Behind the last section, each table at a section boundary; tables that the
// image holds already (a program given its tables again) are not counted.
TEST(PeImage, TheTablesGoBehindTheLastSectionOtherThanThemselves) {
  const stabgen::PeImage image =
      stabgen::read_pe_image(testing_support::pe_file_bytes({{".text", std::string(0x1800, '\xC3')},
                                                             {".data", "abc"},
                                                             {".stab", "old"},
                                                             {".stabstr", ""}},
                                                            PeKind::pe32));
  EXPECT_EQ(stabgen::pe_stab_placement(image, 0x1001),
            "--change-section-address\n.stab=0x404000\n"
            "--change-section-address\n.stabstr=0x406000\n");
}

}  // namespace
