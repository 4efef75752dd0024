// What a fault program leaves for its test (tests/programs/fault_program.h):
// the addresses of the marks in its code and the report on its terminal; and
// the checks that place the report against the marks, the same for a program
// on Linux and for its Windows build under Wine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/error_report.h"
#include "tests/support/pty_session.h"

namespace testing_support {

struct FaultRun {
  std::map<std::string, std::uintptr_t> marks;
  std::optional<ErrorReport> report;

  // The mark's address; a test failure and 0 when the program told none.
  std::uintptr_t mark(const std::string& name) const;
};

// The program's "mark NAME ADDRESS" lines, and the first report on `rows`.
FaultRun read_fault_run(const std::string& mark_lines, const std::vector<std::string>& rows);

// The program stopped itself with the report of `number`: that exit code, the
// report's header with its address again as the first back-trace line, and
// the empty line that ends the report.
void expect_stopped_with(const PtySession& s, const FaultRun& run, int number);

// In a program with one faulting procedure the report's address is the
// faulting instruction, between the marks around the faulting statement, and
// the first caller line is the return point behind the call of the procedure.
void expect_stop_in_the_faulting_statement(const FaultRun& run);

// The deferred overflow program: the report is not at the store, and the line
// written between the store and the next floating-point operation stands
// above it; nothing after that operation was written.
void expect_stop_after_what_came_between(const PtySession& s, const FaultRun& run);

// Whether one of the terminal's rows is `text` exactly.
bool shows_row(const PtySession& s, const std::string& text);

// The lines of the underflow program: the bit patterns of 1e-310, 0, 1e-310
// again and DBL_MIN / 3.
void expect_underflow_rows(const PtySession& s);

// The stack check program: the address is a point inside the check, the first
// caller is the procedure being entered, and a character device's limit of 9
// caller lines ends the walk.
void expect_stop_in_the_stack_check(const FaultRun& run);

// The program whose stack runs out: the faulting instruction in the
// recursing procedure, and the return point of its recursive call as every
// caller line, up to a character device's limit of 9.
void expect_stop_in_the_recursion(const FaultRun& run);

}  // namespace testing_support
