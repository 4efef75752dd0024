#include "tests/support/error_report.h"

#include <regex>

namespace testing_support {

std::vector<std::uintptr_t> ErrorReport::callers() const {
  if (line_addresses.empty()) return {};
  return {line_addresses.begin() + 1, line_addresses.end()};
}

std::optional<ErrorReport> find_error_report(const std::vector<std::string>& rows) {
  static const std::regex header("^(.*)Runtime error ([0-9]+) at \\$([0-9A-F]{8})$");
  // The address, then what the program's debug tables give for it, if any:
  // the routine, the source line, the source file.
  static const std::regex line("^  \\$([0-9A-F]{8})(  .*|, .*| line .*| of .*)?$");
  for (std::size_t y = 0; y < rows.size(); ++y) {
    std::smatch m;
    if (!std::regex_match(rows[y], m, header)) continue;
    ErrorReport report;
    report.row = y;
    report.text_before = m[1];
    report.number = std::stoi(m[2]);
    report.address = std::stoul(m[3], nullptr, 16);
    std::size_t k = y + 1;
    for (std::smatch l; k < rows.size() && std::regex_match(rows[k], l, line); ++k) {
      report.lines.push_back(rows[k]);
      report.line_addresses.push_back(std::stoul(l[1], nullptr, 16));
    }
    report.ends_with_empty_line = k < rows.size() && rows[k].empty();
    return report;
  }
  return std::nullopt;
}

}  // namespace testing_support
