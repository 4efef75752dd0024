#include "tests/support/sanitizer_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace testing_support {
namespace {

// How each sanitizer's report begins: AddressSanitizer's and
// LeakSanitizer's headline, and UndefinedBehaviorSanitizer's
// "file:line:column: runtime error: ...", in lower case unlike a run-time
// error report of the program's own.
constexpr std::array<std::string_view, 5> kMarks = {
    "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: AddressSanitizer",
    ": runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer"};
constexpr std::size_t kShownBytes = 16 * 1024;

}  // namespace

std::string sanitizer_report(std::string_view output) {
  std::size_t first = std::string_view::npos;
  for (const std::string_view mark : kMarks) first = std::min(first, output.find(mark));
  if (first == std::string_view::npos) return {};
  const std::size_t line = output.rfind('\n', first);
  const std::size_t start = line == std::string_view::npos ? 0 : line + 1;
  return std::string(output.substr(start, kShownBytes));
}

void fail_on_sanitizer_report(std::string_view output, std::string_view whose) {
  const std::string report = sanitizer_report(output);
  if (!report.empty()) ADD_FAILURE() << "a sanitizer reported in " << whose << ":\n" << report;
}

}  // namespace testing_support
