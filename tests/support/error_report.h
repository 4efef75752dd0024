// The run-time error report as it stands on a terminal's rows: the header
// "Runtime error N at $XXXXXXXX" (behind whatever stood on its row before),
// one row per back-trace line, then the empty row that ends it. A back-trace
// line is read from its row alone, so the terminal has to be wide enough for
// the longest line, 255 characters: kReportColumns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr int kReportColumns = 256;

struct ErrorReport {
  std::size_t row = 0;      // the header's
  std::string text_before;  // what stood on the header's row before it
  int number = 0;
  std::uintptr_t address = 0;
  // The rows after the header that have the form of a back-trace line, the
  // line of the error address first, and the address each begins with.
  std::vector<std::string> lines;
  std::vector<std::uintptr_t> line_addresses;
  bool ends_with_empty_line = false;

  // The addresses of the lines after the error address's.
  std::vector<std::uintptr_t> callers() const;
};

// The first report on `rows`, if there is one.
std::optional<ErrorReport> find_error_report(const std::vector<std::string>& rows);

}  // namespace testing_support
