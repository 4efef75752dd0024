/*
 * Turns a fault program's mark lines and terminal rows into a FaultRun, and holds the report in it
 * against the marks. read_fault_run comes first; the expect functions just read its result. Those
 * that look into the report assert for themselves that there is one, because a failed ASSERT
 * leaves its own function alone and the caller goes on to the next check.
 */
#include "tests/support/fault_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <sstream>

namespace testing_support {

std::uintptr_t FaultRun::mark(const std::string& name) const {
  const auto it = marks.find(name);
  EXPECT_NE(it, marks.end()) << "no mark " << name;
  return it == marks.end() ? 0 : it->second;
}

FaultRun read_fault_run(const std::string& mark_lines, const std::vector<std::string>& rows) {
  FaultRun run;
  std::istringstream lines(mark_lines);
  // Words are taken in threes without regard to line ends, so the input must consist of three-word
  // lines. The address is hexadecimal, with or without 0x: "mark deep_begins 401a20" stores
  // 0x401a20. A name told twice keeps its last address.
  for (std::string word, name, address; lines >> word >> name >> address;)
    if (word == "mark") run.marks[name] = std::stoull(address, nullptr, 16);
  run.report = find_error_report(rows);
  return run;
}

void expect_stopped_with(const PtySession& s, const FaultRun& run, int number) {
  ASSERT_EQ(s.exit_signal(), 0) << "ended by signal " << s.exit_signal();
  EXPECT_EQ(s.exit_code(), number);
  ASSERT_TRUE(run.report.has_value()) << ::testing::PrintToString(s.rows());
  EXPECT_EQ(run.report->number, number);
  ASSERT_FALSE(run.report->line_addresses.empty()) << "no back-trace line";
  EXPECT_EQ(run.report->line_addresses.front(), run.report->address);
  EXPECT_TRUE(run.report->ends_with_empty_line);
}

void expect_stop_in_the_faulting_statement(const FaultRun& run) {
  ASSERT_TRUE(run.report.has_value());
  // The range is half-open: the address may be fault_begins itself, while fault_ends is the first
  // one past the statement.
  EXPECT_GE(run.report->address, run.mark("fault_begins"));
  EXPECT_LT(run.report->address, run.mark("fault_ends"));
  const auto callers = run.report->callers();
  ASSERT_FALSE(callers.empty());
  EXPECT_EQ(callers.front(), run.mark("call_returns"));
}

void expect_stop_after_what_came_between(const PtySession& s, const FaultRun& run) {
  ASSERT_TRUE(run.report.has_value());
  EXPECT_FALSE(run.report->address >= run.mark("store_begins") &&
               run.report->address < run.mark("store_ends"))
      << "reported at the store";
  // The line written between the store and the load stands above the report,
  // and the store left the double as it was.
  const std::vector<std::string> rows = s.rows();
  // Starts past the last row index, so that a line that was not found fails the comparison below
  // instead of passing as row 0.
  std::size_t between = rows.size();
  for (std::size_t y = 0; y < rows.size(); ++y)
    if (rows[y] == "after the store, the double unchanged") between = y;
  EXPECT_LT(between, run.report->row);
  EXPECT_EQ(run.report->text_before, "");
  EXPECT_FALSE(s.screen().contains("after the load"));
}

bool shows_row(const PtySession& s, const std::string& text) {
  for (const std::string& row : s.rows())
    if (row == text) return true;
  return false;
}

namespace {

std::string bits_of(double value) {
  // Sixteen hexadecimal digits and the terminating null; 1.0 gives 3FF0000000000000.
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

}  // namespace

void expect_underflow_rows(const PtySession& s) {
  // Below DBL_MIN, about 2.2e-308, yet above the smallest subnormal, about 4.9e-324, so it is held
  // with less precision but not as zero. Comparing bit patterns tells it from a value flushed to
  // zero.
  const double subnormal = 1e-310;
  ASSERT_LT(subnormal, DBL_MIN);
  EXPECT_TRUE(shows_row(s, "subnormal " + bits_of(subnormal)))
      << ::testing::PrintToString(s.rows());
  EXPECT_TRUE(shows_row(s, "zero      " + bits_of(0.0)));
  EXPECT_TRUE(shows_row(s, "reloaded  " + bits_of(subnormal)));
  EXPECT_TRUE(shows_row(s, "quotient  " + bits_of(DBL_MIN / 3.0)));
}

void expect_stop_in_the_stack_check(const FaultRun& run) {
  ASSERT_TRUE(run.report.has_value());
  // Both bounds are exclusive: with the mark at 0x401000, addresses from 0x401001 to 0x4010FF
  // pass.
  EXPECT_GT(run.report->address, run.mark("stack_check"));
  EXPECT_LT(run.report->address, run.mark("stack_check") + 0x100);
  const auto callers = run.report->callers();
  ASSERT_GE(callers.size(), 2u);
  EXPECT_EQ(callers[0], run.mark("check_returns"));
  EXPECT_EQ(callers[1], run.mark("recursion_returns"));
  // On a character device the walk ends after 9 caller lines.
  EXPECT_EQ(callers.size(), 9u);
}

void expect_stop_in_the_recursion(const FaultRun& run) {
  ASSERT_TRUE(run.report.has_value());
  EXPECT_GE(run.report->address, run.mark("deep_begins"));
  EXPECT_LT(run.report->address, run.mark("deep_ends"));
  // Every caller line is the recursive call's return point, up to a
  // character device's limit of 9.
  const auto callers = run.report->callers();
  EXPECT_EQ(callers.size(), 9u);
  for (const std::uintptr_t caller : callers) EXPECT_EQ(caller, run.mark("deep_returns"));
}

}  // namespace testing_support
