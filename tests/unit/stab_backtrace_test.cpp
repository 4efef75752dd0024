// The back-trace lines against small hand-built tables in small ELF files:
// each search rule, each cut, the fallback to plain lines, and the I/O stop.
#include "runtime/stab_backtrace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/io_result.h"
#include "runtime/error_state.h"
#include "tests/support/memory_console.h"
#include "tests/support/stab_file.h"

namespace {

using runtime::N_BSSLINE;
using runtime::N_DATALINE;
using runtime::N_FUNCTION;
using runtime::N_INCLUDEFILE;
using runtime::N_SOURCEFILE;
using runtime::N_TEXTLINE;
using stabgen::Record;

void* at(std::uintptr_t address) {
  return reinterpret_cast<void*>(address);
}

std::string line_for(std::uintptr_t address) {
  return std::string(runtime::BACKTRACESTRFUNC(at(address)).view());
}

// Records and strings in table order; the header record comes first.
class HandTable {
 public:
  HandTable() { records_.push_back({0, 0, 0, 0, 0}); }
  HandTable& add(std::uint8_t type, std::string_view text, std::uint32_t value,
                 std::uint16_t desc = 0) {
    records_.push_back({text.empty() ? 0 : strings_.add(text), type, 0, desc, value});
    return *this;
  }
  HandTable& line(std::uint8_t type, std::uint16_t line, std::uint32_t value) {
    records_.push_back({0, type, 0, line, value});
    return *this;
  }
  HandTable& filler(int count) {
    for (int k = 0; k < count; ++k) records_.push_back({0, 0x80, 0, 0, 0});
    return *this;
  }
  std::size_t size() const { return records_.size(); }
  std::string records() const { return testing_support::stab_bytes(records_); }
  const std::string& strings() const { return strings_.bytes(); }

 private:
  testing_support::StabStrings strings_;
  std::vector<Record> records_;
};

class StabBacktrace : public ::testing::Test {
 protected:
  StabBacktrace() : dir_(testing_support::temporary_directory()) {}
  ~StabBacktrace() override {
    if (runtime::OPENED) runtime::CLOSESTABS();
    runtime::BACKTRACESTRFUNC = runtime::SYSBACKTRACESTR;
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }

  std::string file(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }

  // Writes the table as the program's own file and starts the module afresh.
  void install(const HandTable& table) {
    const std::string path = file("program");
    testing_support::write_elf_file(path,
                                    {{".stab", table.records()}, {".stabstr", table.strings()}});
    testing_support::reset_stabs_module(path);
  }

  std::string dir_;
  std::vector<std::string> files_;
};

// Two functions with lines in a source with a directory record, an include
// switch and a switch back through a pair with an empty directory, a function
// without lines, a source without a directory partner with absolute line
// records, and a record of a type the search skips.
HandTable sample_table() {
  HandTable t;
  t.add(N_SOURCEFILE, "/src/", 0x1000).add(N_SOURCEFILE, "prog.pas", 0x1000);
  t.add(N_FUNCTION, "PROCA:F1", 0x1000);
  t.line(N_TEXTLINE, 10, 0x0).line(N_TEXTLINE, 11, 0x10).line(N_TEXTLINE, 12, 0x20);
  t.add(0x80, "SKIPPED:t1", 0x1005, 99);
  t.add(N_FUNCTION, "PROCB:F1", 0x1100);
  t.line(N_TEXTLINE, 20, 0x0);
  t.add(N_INCLUDEFILE, "/inc/", 0x1120).add(N_INCLUDEFILE, "defs.inc", 0x1120);
  t.line(N_TEXTLINE, 5, 0x20);
  t.add(N_INCLUDEFILE, "", 0x1140).add(N_INCLUDEFILE, "prog.pas", 0x1140);
  t.line(N_TEXTLINE, 22, 0x40);
  t.add(N_FUNCTION, "NOLINES:F1", 0x1200);
  t.add(N_SOURCEFILE, "lone.pas", 0x2000);
  t.add(N_FUNCTION, "LONE:F1", 0x2000);
  t.line(N_TEXTLINE, 7, 0x0).line(N_DATALINE, 8, 0x2010).line(N_BSSLINE, 9, 0x2020);
  return t;
}

TEST_F(StabBacktrace, EachAddressGetsTheFunctionLineAndSourceTheRulesGive) {
  install(sample_table());
  struct Case {
    std::uintptr_t address;
    const char* line;
  };
  const Case cases[] = {
      // inside a line: the line at or below it
      {0x1015, "  $00001015  PROCA,  line 11 of /src/prog.pas"},
      // a return address that begins a line reports the line of the call
      {0x1010, "  $00001010  PROCA,  line 10 of /src/prog.pas"},
      {0x1020, "  $00001020  PROCA,  line 11 of /src/prog.pas"},
      // the first instruction of a function has no line before it
      {0x1000, "  $00001000  PROCA,  of /src/prog.pas"},
      // an included file, and back through a pair with an empty directory
      {0x1125, "  $00001125  PROCB,  line 5 of /inc/defs.inc"},
      {0x1145, "  $00001145  PROCB,  line 22 of prog.pas"},
      // a function without line records
      {0x1250, "  $00001250  NOLINES,  of prog.pas"},
      // a source without a directory partner; absolute line records
      {0x2005, "  $00002005  LONE,  line 7 of lone.pas"},
      {0x2015, "  $00002015  LONE,  line 8 of lone.pas"},
      {0x2025, "  $00002025  LONE,  line 9 of lone.pas"},
      // above the last function (a shared library): the last function
      {0x7F0012345678, "  $12345678  LONE,  line 9 of lone.pas"},
      // below every record
      {0x0FFF, "  $00000FFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(line_for(c.address), c.line) << std::hex << c.address;
}

// A file with very many sections keeps their count, the index of the
// section-name table, or both in section 0; the tables are found all the same.
TEST_F(StabBacktrace, TheSectionCountAndTheNameTableIndexMayStandInSectionZero) {
  const HandTable table = sample_table();
  for (const testing_support::InSectionZero in_zero :
       {testing_support::InSectionZero{true, false}, testing_support::InSectionZero{false, true},
        testing_support::InSectionZero{true, true}}) {
    const std::string path =
        file("program-" + std::to_string(in_zero.count) + std::to_string(in_zero.names_index));
    testing_support::write_elf_file(
        path, {{".stab", table.records()}, {".stabstr", table.strings()}}, false, in_zero);
    testing_support::reset_stabs_module(path);
    EXPECT_EQ(line_for(0x1015), "  $00001015  PROCA,  line 11 of /src/prog.pas")
        << "count in section 0: " << in_zero.count
        << ", name table index there: " << in_zero.names_index;
    runtime::CLOSESTABS();
  }
}

TEST_F(StabBacktrace, GetLineInfoGivesTheFieldsApart) {
  install(sample_table());
  console::ShortString function, source;
  std::uint32_t line = 99;
  runtime::GETLINEINFO(at(0x1125), function, source, line);
  EXPECT_EQ(function.view(), "PROCB");
  EXPECT_EQ(source.view(), "/inc/defs.inc");
  EXPECT_EQ(line, 5u);
  EXPECT_EQ(runtime::DIRLENGTH, 5u);
  runtime::GETLINEINFO(at(0x0FFF), function, source, line);
  EXPECT_EQ(function.view(), "");
  EXPECT_EQ(source.view(), "");
  EXPECT_EQ(line, 0u);
}

TEST_F(StabBacktrace, ALineWithASourceButNoFunctionHasNoCommaAndKeepsItsLine) {
  HandTable t;
  t.add(N_SOURCEFILE, "/src/", 0x1000).add(N_SOURCEFILE, "data.pas", 0x1000);
  t.line(N_DATALINE, 40, 0x1000);
  install(t);
  EXPECT_EQ(line_for(0x1004), "  $00001004 line 40 of /src/data.pas");
}

// The exact match ends the search after the block of 40 records it was found
// in: the rest of that block still counts, the next block is never read.
TEST_F(StabBacktrace, AnExactMatchEndsTheSearchAtTheEndOfItsBlock) {
  HandTable t;
  t.add(N_SOURCEFILE, "/src/", 0x1000).add(N_SOURCEFILE, "prog.pas", 0x1000);
  t.add(N_FUNCTION, "PROCA:F", 0x1000);
  t.line(N_TEXTLINE, 10, 0x0).line(N_TEXTLINE, 11, 0x10);
  t.filler(runtime::MAXSTABS - 1 - static_cast<int>(t.size()));
  t.add(N_INCLUDEFILE, "late.inc", 0x1004);  // the last record of the first block
  ASSERT_EQ(t.size(), static_cast<std::size_t>(runtime::MAXSTABS));
  t.add(N_FUNCTION, "LATER:F", 0x1008);  // the first of the second block
  install(t);
  EXPECT_EQ(line_for(0x1010), "  $00001010  PROCA,  of late.inc");
  EXPECT_EQ(line_for(0x1015), "  $00001015  LATER,  of late.inc");
}

// Run in a child with an alarm, so that a search that waits for records that
// never come fails the test instead of hanging it.
TEST_F(StabBacktrace, ATableShorterThanItsSectionClaimsEndsTheSearch) {
  const HandTable t = sample_table();
  const std::string path = file("program");
  // The record table is the last thing in the file, so its reads run into the
  // end of the file: a partial record, then nothing.
  testing_support::write_elf_file(
      path,
      {{".stabstr", t.strings()}, {".stab", t.records() + "\x01\x02\x03\x04\x05", 12 * 100000}},
      true);
  EXPECT_EXIT(
      {
        alarm(10);
        testing_support::reset_stabs_module(path);
        const std::string line = line_for(0x2005);
        std::fprintf(stderr, "%s|%u\n", line.c_str(), runtime::STABCNT);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^  \\$00002005  LONE,  line 7 of lone\\.pas\\|100000\n$");
}

TEST_F(StabBacktrace, NamesSourcesAndTheLineAreCutAtTheirLimits) {
  const std::string dir200 = "/" + std::string(198, 'd') + "/";
  const std::string file100 = std::string(96, 'f') + ".pas";
  const std::string dir300 = "/" + std::string(298, 'e') + "/";
  const std::string name300 = std::string(300, 'N');
  HandTable t;
  t.add(N_SOURCEFILE, dir200, 0x1000).add(N_SOURCEFILE, file100, 0x1000);
  t.add(N_FUNCTION, "SHORT:F", 0x1000).line(N_TEXTLINE, 3, 0x0);
  t.add(N_SOURCEFILE, dir300, 0x2000).add(N_SOURCEFILE, "x.pas", 0x2000);
  t.add(N_FUNCTION, name300 + ":F", 0x2000).line(N_TEXTLINE, 4, 0x0);
  install(t);

  console::ShortString function, source;
  std::uint32_t line = 0;
  runtime::GETLINEINFO(at(0x1004), function, source, line);
  EXPECT_EQ(source.view(), dir200 + file100.substr(0, 254 - 200));
  runtime::GETLINEINFO(at(0x2004), function, source, line);
  EXPECT_EQ(source.view(), dir300.substr(0, 254));
  EXPECT_EQ(runtime::DIRLENGTH, 254u);
  EXPECT_EQ(function.view(), name300.substr(0, 254));

  const std::string whole = line_for(0x2004);
  EXPECT_EQ(whole.size(), 255u);
  EXPECT_EQ(whole, ("  $00002004  " + name300).substr(0, 255));
  const std::string with_source = line_for(0x1004);
  EXPECT_EQ(with_source.size(), 255u);
  EXPECT_EQ(with_source, ("  $00001004  SHORT,  line 3 of " + dir200 + file100).substr(0, 255));
}

TEST_F(StabBacktrace, TheFileStaysOpenFromOneLineToTheNext) {
  install(sample_table());
  EXPECT_FALSE(runtime::OPENED);  // nothing is read before the first line
  EXPECT_EQ(line_for(0x1015), "  $00001015  PROCA,  line 11 of /src/prog.pas");
  EXPECT_TRUE(runtime::OPENED);
  EXPECT_EQ(runtime::BACKTRACESTRFUNC, runtime::STABBACKTRACESTR);
  unlink(files_.back().c_str());
  EXPECT_EQ(line_for(0x1125), "  $00001125  PROCB,  line 5 of /inc/defs.inc");
  runtime::stabs_finalization();
  EXPECT_FALSE(runtime::OPENED);
}

// After one failed open every later line is plain, even once the file could
// be read.
TEST_F(StabBacktrace, AFailedOpenTurnsEveryLaterLinePlain) {
  const std::string good = file("program");
  const HandTable t = sample_table();
  testing_support::write_elf_file(good, {{".stab", t.records()}, {".stabstr", t.strings()}});
  const std::string not_elf = file("script");
  { std::ofstream(not_elf) << std::string(100, '#'); }
  const std::string tiny = file("tiny");
  {
    std::ofstream(tiny) << "\x7f"
                           "ELF";
  }
  const std::string records_only = file("records-only");
  testing_support::write_elf_file(records_only, {{".stab", t.records()}});
  const std::string strings_only = file("strings-only");
  testing_support::write_elf_file(strings_only, {{".stabstr", t.strings()}});
  const std::string without_bytes = file("without-bytes");
  testing_support::write_elf_file(
      without_bytes, {{".stab", t.records()}, {".stabstr", t.strings(), 0, 8 /* SHT_NOBITS */}});

  for (const std::string& bad :
       {dir_ + "/missing", not_elf, tiny, records_only, strings_only, without_bytes}) {
    testing_support::reset_stabs_module(bad);
    EXPECT_EQ(line_for(0x1015), "  $00001015") << bad;
    EXPECT_FALSE(runtime::OPENED) << bad;
    EXPECT_EQ(console::INOUTRES, 0) << bad;
    EXPECT_EQ(runtime::BACKTRACESTRFUNC, runtime::SYSBACKTRACESTR) << bad;
    runtime::EXECUTABLEPATH = console::ShortString(good);
    EXPECT_EQ(line_for(0x1015), "  $00001015") << bad;
  }
}

// Without the module a report's lines are plain; once it has started, the
// same address is named from the tables, and its end closes the file that the
// first line opened.
TEST_F(StabBacktrace, TheModuleInstallsTheHookAndClosesTheFile) {
  install(sample_table());
  runtime::BACKTRACESTRFUNC = runtime::SYSBACKTRACESTR;
  EXPECT_EQ(line_for(0x1015), "  $00001015");
  runtime::stabs_initialization();
  EXPECT_EQ(line_for(0x1015), "  $00001015  PROCA,  line 11 of /src/prog.pas");
  EXPECT_TRUE(runtime::OPENED);
  runtime::stabs_finalization();
  EXPECT_FALSE(runtime::OPENED);
}

// Makes a line from the tables of `path` in a child whose console has `rows`
// rows, and expects the run to stop with the I/O error `number` and a report
// of plain lines.
void expect_plain_stop(const std::string& path, int number, int rows, const char* what = "") {
  EXPECT_EXIT(
      {
        testing_support::start_console_shown_at_exit(100, rows);
        testing_support::reset_stabs_module(path);
        line_for(0x1004);
      },
      ::testing::ExitedWithCode(number),
      "^\\|Runtime error " + std::to_string(number) +
          " at \\$[0-9A-F]{8}\n"
          "\\|  \\$[0-9A-F]{8}\n"
          "(\\|  \\$[0-9A-F]{8}\n)*"
          "\\|\n")
      << what;
}

// A read or seek that fails once the file is open stops the run with the I/O
// result; the line being made then, and every later one, is plain.
TEST_F(StabBacktrace, AFailingSeekStopsTheRunWithAPlainReport) {
  HandTable t;
  t.add(N_SOURCEFILE, "prog.pas", 0x1000);
  t.add(N_FUNCTION, "PROCA:F", 0x1000);
  std::string records = t.records();
  // The function's string lies far before the start of the file.
  const std::int32_t bad = -0x40000000;
  std::memcpy(&records[2 * 12], &bad, sizeof bad);
  const std::string path = file("program");
  testing_support::write_elf_file(path, {{".stab", records}, {".stabstr", t.strings()}});
  expect_plain_stop(path, 153, 30);
}

}  // namespace

namespace {

using testing_support::PeKind;

constexpr PeKind kPeKinds[] = {PeKind::pe32, PeKind::pe32_plus};

std::string pe_with(const HandTable& t, PeKind kind) {
  return testing_support::pe_file_bytes({{".stab", t.records()}, {".stabstr", t.strings()}}, kind);
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::memcpy(&bytes[at], &value, sizeof value);
}

// The search is the same whatever file holds the tables: a PE image of either
// kind gives the lines the ELF file gives. A 64-bit image's optional header is
// 16 bytes longer than a 32-bit one's, and its section table lies behind it.
TEST_F(StabBacktrace, BothKindsOfPeImageGiveTheLinesOfTheElfFile) {
  const HandTable t = sample_table();
  const std::uintptr_t addresses[] = {0x1015, 0x1010, 0x1125, 0x1145, 0x1250, 0x2025, 0x0FFF};
  install(t);
  std::vector<std::string> elf_lines;
  for (const std::uintptr_t a : addresses) elf_lines.push_back(line_for(a));
  EXPECT_EQ(elf_lines.front(), "  $00001015  PROCA,  line 11 of /src/prog.pas");

  for (const PeKind kind : kPeKinds) {
    const std::string path = file("program.exe");
    testing_support::write_file(path, pe_with(t, kind));
    testing_support::reset_stabs_module(path);
    for (std::size_t k = 0; k < std::size(addresses); ++k)
      EXPECT_EQ(line_for(addresses[k]), elf_lines[k])
          << (kind == PeKind::pe32 ? "PE32 " : "PE32+ ") << std::hex << addresses[k];
    EXPECT_TRUE(runtime::OPENED);
  }
}

TEST_F(StabBacktrace, ALaterPeSectionOfEitherTableReplacesAnEarlierOne) {
  HandTable stale;
  stale.add(N_SOURCEFILE, "stale.pas", 0x1000).add(N_FUNCTION, "STALE:F", 0x1000);
  const HandTable t = sample_table();
  const std::string path = file("program.exe");
  testing_support::write_file(path, testing_support::pe_file_bytes({{".stab", stale.records()},
                                                                    {".stabstr", stale.strings()},
                                                                    {".stab", t.records()},
                                                                    {".stabstr", t.strings()}},
                                                                   PeKind::pe32));
  testing_support::reset_stabs_module(path);
  EXPECT_EQ(line_for(0x1015), "  $00001015  PROCA,  line 11 of /src/prog.pas");
}

// A file that is not a PE image, or a PE image without both tables, gives
// plain lines, and the file is not tried again.
TEST_F(StabBacktrace, APeImageWithoutBothTablesGivesPlainLines) {
  const HandTable t = sample_table();
  const std::string good = file("good.exe");
  testing_support::write_file(good, pe_with(t, PeKind::pe32));

  std::string wrong_signature = pe_with(t, PeKind::pe32);
  wrong_signature[testing_support::kPeSignatureAt] = 'N';
  // A 64-bit image whose file header gives the 32-bit size of the optional
  // header: the section table is looked for 16 bytes too early.
  std::string short_optional_header = pe_with(t, PeKind::pe32_plus);
  short_optional_header[testing_support::kPeFileHeaderAt + 16] = static_cast<char>(224);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"shorter than a DOS header", pe_with(t, PeKind::pe32).substr(0, 63)},
      {"wrong signature", wrong_signature},
      {"short optional header", short_optional_header},
      {"records only", testing_support::pe_file_bytes({{".stab", t.records()}}, PeKind::pe32)},
      {"strings only",
       testing_support::pe_file_bytes({{".stabstr", t.strings()}}, PeKind::pe32_plus)},
      {"no sections", testing_support::pe_file_bytes({}, PeKind::pe32)},
  };
  for (const Case& c : cases) {
    const std::string path = file(std::string(c.name) + ".exe");
    testing_support::write_file(path, c.bytes);
    testing_support::reset_stabs_module(path);
    EXPECT_EQ(line_for(0x1015), "  $00001015") << c.name;
    EXPECT_FALSE(runtime::OPENED) << c.name;
    EXPECT_EQ(console::INOUTRES, 0) << c.name;
    runtime::EXECUTABLEPATH = console::ShortString(good);
    EXPECT_EQ(line_for(0x1015), "  $00001015") << c.name;
  }
}

// Headers that point past the end of the file make a read fail once the file
// is open: an I/O error stop, whose report has plain lines. The same for ELF.
TEST_F(StabBacktrace, HeadersPointingPastTheEndStopTheRunWithAPlainReport) {
  const HandTable t = sample_table();
  std::string signature_past_the_end = pe_with(t, PeKind::pe32_plus);
  put32(signature_past_the_end, 0x3C, static_cast<std::uint32_t>(signature_past_the_end.size()));
  std::string too_many_sections = pe_with(t, PeKind::pe32);
  too_many_sections[testing_support::kPeFileHeaderAt + 2] = '\xFF';
  too_many_sections[testing_support::kPeFileHeaderAt + 3] = '\xFF';
  const std::string elf = file("program.elf");
  testing_support::write_elf_file(elf, {{".stab", t.records()}, {".stabstr", t.strings()}});
  std::string elf_headers_past_the_end;
  {
    std::ifstream in(elf, std::ios::binary);
    elf_headers_past_the_end.assign(std::istreambuf_iterator<char>(in), {});
  }
  put32(elf_headers_past_the_end, 0x28,
        static_cast<std::uint32_t>(elf_headers_past_the_end.size()));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"signature past the end", signature_past_the_end},
      {"more section headers than the file holds", too_many_sections},
      {"ELF section headers past the end", elf_headers_past_the_end},
  };
  for (const Case& c : cases) {
    const std::string path = file("damaged");
    testing_support::write_file(path, c.bytes);
    expect_plain_stop(path, 100, 30, c.name);
  }
}

}  // namespace
