// The search for a sanitizer's report in what a program wrote, which fails
// every end-to-end test whose run holds one.
#include "tests/support/sanitizer_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::sanitizer_report;

TEST(SanitizerReport, EachSanitizersReportIsFoundFromTheLineItStartsOn) {
  const struct {
    const char* name;
    std::string output;
    std::string report;
  } cases[] = {
      {"address",
       "Vvedite 111\r\n\x1b[1m\x1b[31m==1890==ERROR: AddressSanitizer: global-buffer-overflow\r\n"
       "    #0 0x42552f in console::CRTREAD\r\n",
       "\x1b[1m\x1b[31m==1890==ERROR: AddressSanitizer: global-buffer-overflow\r\n"
       "    #0 0x42552f in console::CRTREAD\r\n"},
      {"undefined",
       "A[1, 1] = ? 5\r\nconsole/x.cpp:12:7: runtime error: signed integer overflow\r\n",
       "console/x.cpp:12:7: runtime error: signed integer overflow\r\n"},
      {"leak", "==7==ERROR: LeakSanitizer: detected memory leaks\n",
       "==7==ERROR: LeakSanitizer: detected memory leaks\n"},
      {"on the first line", "==3==ERROR: AddressSanitizer: SEGV",
       "==3==ERROR: AddressSanitizer: SEGV"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizer_report(c.output), c.report) << c.name;
}

// The program's own report, and a dialogue, are no sanitizer's.
TEST(SanitizerReport, TheProgramsOwnRunTimeErrorIsNone) {
  EXPECT_EQ(sanitizer_report("Runtime error 216 at $00425530\r\n  $00425530  CRTREAD,  line 185"
                             " of console/line_editor.cpp\r\n"),
            "");
  EXPECT_EQ(sanitizer_report("Vvedite koli4estvo strok i stolbcov - 3\r\n"), "");
}

}  // namespace
