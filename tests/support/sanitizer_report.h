// A sanitizer's report in what a program wrote. A program of the sanitized
// build that finds a fault of its own reports it and ends, and that end may
// look like one a test expects (a run-time error, an exit code): so every run
// a test watches is searched for a report, and one found fails the test,
// whatever else it checked, and shows the report.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// From the line where the first report starts to the end of `output` (at most
// some KiB of it); empty when there is none.
std::string sanitizer_report(std::string_view output);

// Adds a failure to the running test, with the report and `whose` run it came
// from, when `output` holds one.
void fail_on_sanitizer_report(std::string_view output, std::string_view whose);

}  // namespace testing_support
