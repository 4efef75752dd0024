// The tables of Windows programs built with mingw-w64 (tests/pe/probe*.cpp),
// read by the back-trace module as it reads the program's own file: each
// probe's address gets the function, the line and the file it stands in. The
// addresses are those the image runs at, its fixed base included.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "runtime/error_state.h"
#include "runtime/stab_backtrace.h"
#include "tests/support/stab_file.h"
#include "tools/stabgen/pe_image.h"

namespace {

struct ProbeRecord {
  std::uint64_t address;
  std::uint32_t line;
  std::string function;
};

stabgen::PeImage read_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return stabgen::read_pe_image(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The 64-byte records of ".probes": the address (4 or 8 bytes, as wide as the
// image's), the line, the function's name.
std::vector<ProbeRecord> probes_of(const stabgen::PeImage& image) {
  const stabgen::PeSection* section = image.find(".probes");
  if (section == nullptr) return {};
  const std::string_view bytes = image.contents(*section);
  const std::size_t width = image.pe32_plus ? 8 : 4;
  std::vector<ProbeRecord> out;
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
    ProbeRecord p{};
    std::memcpy(&p.address, bytes.data() + at, width);
    std::memcpy(&p.line, bytes.data() + at + width, 4);
    p.function = std::string(bytes.data() + at + width + 4);
    out.push_back(p);
  }
  return out;
}

class PeStabs : public ::testing::TestWithParam<const char*> {
 protected:
  ~PeStabs() override {
    if (runtime::OPENED) runtime::CLOSESTABS();
    runtime::BACKTRACESTRFUNC = runtime::SYSBACKTRACESTR;
  }
};

TEST_P(PeStabs, EveryProbeGetsItsFunctionLineAndFile) {
  const stabgen::PeImage image = read_image(GetParam());
  EXPECT_EQ(image.image_base, 0x400000u);
  EXPECT_TRUE(image.runs_where_linked());
  const std::string dir = SECTORSUM_PE_PROBE_SOURCES "/";
  const std::map<std::string, std::string> files = {
      {"main", "probe_main.cpp"},
      {"helper", "probe_main.cpp"},
      {"header_function", "probe.h"},
      {"leaf_in_other_file", "probe_other.cpp"},
  };
  const std::vector<ProbeRecord> probes = probes_of(image);
  ASSERT_EQ(probes.size(), files.size());

  testing_support::reset_stabs_module(GetParam());
  for (const ProbeRecord& p : probes) {
    ASSERT_EQ(files.count(p.function), 1u) << p.function;
    const std::string expected = "  $" + std::string(console::HEXSTR(p.address, 8).view()) + "  " +
                                 p.function + ",  line " + std::to_string(p.line) + " of " + dir +
                                 files.at(p.function);
    EXPECT_EQ(runtime::BACKTRACESTRFUNC(reinterpret_cast<void*>(p.address)).view(), expected);
  }
  EXPECT_TRUE(runtime::OPENED);
}

// objcopy put the tables where stabgen asked: behind the image's other
// sections, so that placing them again gives the same addresses.
TEST_P(PeStabs, TheTablesLieWhereTheirPlacementPutThem) {
  const stabgen::PeImage image = read_image(GetParam());
  const stabgen::PeSection* records = image.find(".stab");
  const stabgen::PeSection* strings = image.find(".stabstr");
  ASSERT_NE(records, nullptr);
  ASSERT_NE(strings, nullptr);
  std::ostringstream expected;
  expected << std::hex << "--change-section-address\n.stab=0x"
           << image.image_base + records->virtual_address
           << "\n--change-section-address\n.stabstr=0x"
           << image.image_base + strings->virtual_address << "\n";
  EXPECT_EQ(stabgen::pe_stab_placement(image, records->virtual_size), expected.str());
}

const char* const kPrograms[] = {SECTORSUM_PE_PROBES};

INSTANTIATE_TEST_SUITE_P(Built, PeStabs, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).find("x86_64") != std::string::npos
                                      ? std::string("x86_64")
                                      : std::string("i686");
                         });

}  // namespace
