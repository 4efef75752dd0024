// How long a run-time error report of ten symbolic back-trace lines takes
// against a table of about 100,000 records. Every line scans the table from
// its start, in reads of 40 records; only an exact match on a line start ends
// a scan early. Prints figures; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/text_channel.h"
#include "console/text_output.h"
#include "runtime/error_state.h"
#include "runtime/stab_backtrace.h"
#include "tests/support/bench_figure.h"
#include "tests/support/console_channels.h"
#include "tests/support/memory_console.h"
#include "tests/support/stab_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Figure;
using testing_support::print_figure;

// What docs/backtrace.md gives for a report of ten lines against this table.
constexpr double kDocumentedWholeScansMs = 25;
constexpr double kDocumentedEarlyEndsMs = 10;

// Functions of 64 bytes with a line every 8 bytes, a header switch inside
// every fourth one, fifty functions to a source.
std::vector<stabgen::Function> synthetic_program(std::size_t functions) {
  std::vector<stabgen::Function> out;
  for (std::size_t k = 0; k < functions; ++k) {
    stabgen::Function f;
    f.name = "ROUTINE" + std::to_string(k);
    f.low = 0x401000 + 64 * k;
    f.high = f.low + 64;
    f.unit = "/home/build/sectorsum/src/unit" + std::to_string(k / 50) + ".cpp";
    for (std::uint32_t r = 0; r < 8; ++r) {
      const bool header = k % 4 == 0 && (r == 3 || r == 4);
      f.lines.push_back({f.low + 8 * r, header ? "/usr/include/c++/12/bits/stl_vector.h" : f.unit,
                         header ? 1000 + r : static_cast<std::uint32_t>(10 + r)});
    }
    out.push_back(std::move(f));
  }
  return out;
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Writes one report's ten lines on STDOUT, as the report does.
Clock::duration report(const std::vector<std::uintptr_t>& addresses) {
  const auto start = Clock::now();
  for (std::uintptr_t a : addresses) {
    console::WRITECOUNTEDSTRING(0, console::STDOUT,
                                runtime::BACKTRACESTRFUNC(reinterpret_cast<void*>(a)));
    console::WRITELNEND(console::STDOUT);
  }
  return Clock::now() - start;
}

Figure ms(double value) {
  return {value, "ms", 3};
}

// The median of `rounds` reports beside the documented figure, and the
// slowest beside the fastest.
double measure(const std::string& what, const std::vector<std::uintptr_t>& addresses, int rounds,
               double documented_ms) {
  std::vector<double> times;
  for (int k = 0; k < rounds; ++k) times.push_back(milliseconds(report(addresses)));
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  print_figure(what + ", median", ms(median), ms(documented_ms), "docs/backtrace.md");
  print_figure(what + ", slowest", ms(times.back()), ms(times.front()), "the fastest");
  return median;
}

}  // namespace

int main() {
  const std::vector<stabgen::Function> functions = synthetic_program(9960);
  const stabgen::StabTable table = stabgen::build_stab_table(functions);
  const std::string dir = testing_support::temporary_directory();
  const std::string path = dir + "/program";
  testing_support::write_elf_file(
      path, {{".stab", stabgen::record_bytes(table)}, {".stabstr", table.strings}});

  testing_support::MemoryConsole screen(120, 40);
  testing_support::open_console_channels();
  testing_support::reset_stabs_module(path);

  // Inside lines, never on a line start: every line scans the whole table.
  std::vector<std::uintptr_t> inside;
  // Return addresses on line starts spread over the table: each scan ends at
  // its exact match.
  std::vector<std::uintptr_t> on_starts;
  for (std::size_t k = 0; k < 10; ++k) {
    const stabgen::Function& f = functions[(k * 877 + 311) % functions.size()];
    inside.push_back(f.low + 8 * (k % 8) + 3);
    on_starts.push_back(f.low + 8 * (1 + k % 7));
  }
  std::printf(
      "backtrace_scan: %zu records, %zu bytes of strings; reports of ten lines\n"
      "  whose lines scan the whole table (whole scans) or end at a return address\n"
      "  on a line start (early ends), 50 reports of each\n",
      table.records.size(), table.strings.size());

  const double first = milliseconds(report(inside));
  const double whole = measure("whole scans", inside, 50, kDocumentedWholeScansMs);
  print_figure("first report (opens the file)", ms(first), ms(whole), "later ones");
  measure("early ends", on_starts, 50, kDocumentedEarlyEndsMs);

  console::ShortString probe = runtime::BACKTRACESTRFUNC(reinterpret_cast<void*>(inside[0]));
  std::printf("  e.g.%.*s\n", probe.length, probe.chars);

  runtime::CLOSESTABS();
  unlink(path.c_str());
  rmdir(dir.c_str());
  return 0;
}
