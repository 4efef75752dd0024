// The order of the stop sequence and what happens when the stop itself
// fails: in a finalisation, while the report is written, and during the
// caller walk. Each child shows its finalisations and then its console
// screen on stderr, and the parent matches the whole of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/short_string.h"
#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/error_state.h"
#include "runtime/modules.h"
#include "runtime/stop.h"
#include "tests/support/memory_console.h"

namespace {

void say(const std::string& text) {
  [[maybe_unused]] auto n = ::write(STDERR_FILENO, text.data(), text.size());
}

// The console is attached to the standard output handle, made a character
// device as a console is, so that the report goes out line by line.
void start_child_console() {
  const int null_device = ::open("/dev/null", O_WRONLY);
  ::dup2(null_device, STDOUT_FILENO);
  ::close(null_device);
  testing_support::start_console_shown_at_exit(60, 40);
}

// Four modules whose finalisations say their number; the third raises a
// range error as it runs.
void finalize_first() {
  say("fin1\n");
}
void finalize_second() {
  say("fin2\n");
}
void finalize_third_and_fail() {
  say("fin3\n");
  runtime::RANGEERROR();
}
void install_modules() {
  runtime::INITFINAL.modules[0] = {nullptr, finalize_first};
  runtime::INITFINAL.modules[1] = {nullptr, finalize_second};
  runtime::INITFINAL.modules[2] = {nullptr, finalize_third_and_fail};
  runtime::INITFINAL.modules[3] = {nullptr, nullptr};
  runtime::INITFINAL.initialized = 4;
}

int g_lines_made = 0;
int g_failing_line = 0;

// A back-trace line maker that raises an overflow error for one line.
console::ShortString line_failing_once(void* address) {
  if (++g_lines_made == g_failing_line) runtime::OVERFLOWERROR();
  return runtime::SYSBACKTRACESTR(address);
}

volatile int g_calls_returned = 0;

// A range error three calls deep, so that the first caller lines of the
// report are this test's own frames.
__attribute__((noinline)) void range_error_inside() {
  runtime::RANGEERROR();
}
__attribute__((noinline)) void range_error_one_below() {
  range_error_inside();
  g_calls_returned = g_calls_returned + 1;
}
__attribute__((noinline)) void range_error_two_below() {
  range_error_one_below();
  g_calls_returned = g_calls_returned + 1;
}

constexpr const char* kHeader = "\\|Runtime error [0-9]+ at \\$[0-9A-F]{8}\n";
constexpr const char* kLine = "\\|  \\$[0-9A-F]{8}\n";

TEST(StopSequenceDeathTest, AnErrorInAFinalisationStartsTheStopOverAndReportsOnlyTheNewError) {
  EXPECT_EXIT(
      {
        start_child_console();
        install_modules();
        runtime::OVERFLOWERROR();
      },
      ::testing::ExitedWithCode(201),
      "^fin3\nfin2\nfin1\n"
      "\\|Runtime error 201 at \\$[0-9A-F]{8}\n(\\|  \\$[0-9A-F]{8}\n)+\\|\n(\\|\n)*$");
}

TEST(StopSequenceDeathTest, AnErrorWhileTheReportIsWrittenEndsWithAReportForTheNewError) {
  EXPECT_EXIT(
      {
        start_child_console();
        g_failing_line = 1;  // the line for the error address
        runtime::BACKTRACESTRFUNC = line_failing_once;
        runtime::RANGEERROR();
      },
      ::testing::ExitedWithCode(215),
      std::string("^\\|Runtime error 201 at \\$[0-9A-F]{8}\n") +
          "\\|Runtime error 215 at \\$[0-9A-F]{8}\n(" + kLine + ")+\\|\n(\\|\n)*$");
}

TEST(StopSequenceDeathTest, AnErrorDuringTheCallerWalkEndsTheListAndKeepsTheFirstExitCode) {
  EXPECT_EXIT(
      {
        start_child_console();
        g_failing_line = 3;  // the second caller line
        runtime::BACKTRACESTRFUNC = line_failing_once;
        range_error_two_below();
      },
      ::testing::ExitedWithCode(201),
      std::string("^") + kHeader + kLine + kLine + "\\|\n(\\|\n)*$");
}

TEST(StopSequenceDeathTest, TextLeftInOutputByAnUnfinishedStatementFollowsTheReport) {
  EXPECT_EXIT(
      {
        start_child_console();
        console::WRITETEXT(console::OUTPUT, "unfinished");
        runtime::RANGEERROR();
      },
      ::testing::ExitedWithCode(201),
      std::string("^") + kHeader + "(" + kLine + ")+\\|\n\\|unfinished\n(\\|\n)*$");
}

}  // namespace
