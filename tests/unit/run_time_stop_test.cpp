// The stop path ends the process, so these run as death tests: the child
// prints its console screen to stderr from an exit hook, and the parent
// matches the report in it.
#include <gtest/gtest.h>

#include <string>

#include "console/io_result.h"
#include "platform/console_api.h"
#include "platform/linux/console/console_attachment.h"
#include "platform/process.h"
#include "runtime/checks.h"
#include "runtime/error_state.h"
#include "runtime/stop.h"
#include "tests/support/memory_console.h"

namespace {

// In the child: a console of 60x40 with the channels open, the screen shown on
// stderr at the exit. The rows have room for a caller walk that goes on
// through the test framework's frames, as it does where the framework's code
// keeps its frame records (AArch64).
void start_child_console() {
  testing_support::start_console_shown_at_exit(60, 40);
}

void* below_here(std::uintptr_t bytes) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) -
                                 bytes);
}

__attribute__((noinline)) void failing_io_check() {
  runtime::STACKCHECK(32);
  console::INOUTRES = 1450;
  runtime::IOCHECK();
}

__attribute__((noinline)) void checked_caller() {
  runtime::STACKCHECK(32);
  failing_io_check();
}

TEST(RunTimeStopDeathTest, ANumberAbove255IsShownWholeAndExitsWithItsLowBits) {
  EXPECT_EXIT(
      {
        start_child_console();
        checked_caller();
      },
      ::testing::ExitedWithCode(170),
      "\\|Runtime error 1450 at \\$[0-9A-F]{8}\n"
      "\\|  \\$[0-9A-F]{8}\n"
      "(\\|  \\$[0-9A-F]{8}\n)+"
      "\\|\n");
}

TEST(RunTimeStopDeathTest, ANormalEndWritesNoReportAndExitsWithZero) {
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::DO_EXIT();
      },
      ::testing::ExitedWithCode(0), "^(\\|\n)+$");
}

TEST(RunTimeStopDeathTest, TheCheckRoutinesStopWithTheirNumbers) {
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::RANGEERROR();
      },
      ::testing::ExitedWithCode(201), "Runtime error 201 at");
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::OVERFLOWERROR();
      },
      ::testing::ExitedWithCode(215), "Runtime error 215 at");
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::RUNERROR(106);
      },
      ::testing::ExitedWithCode(106), "Runtime error 106 at");
}

TEST(RunTimeStopDeathTest, TheStackCheckFiresOnceWhenTheFrameWouldPassTheLimit) {
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::STACKBOTTOM = below_here(1000);
        runtime::STACKCHECK(64);
      },
      ::testing::ExitedWithCode(202), "Runtime error 202 at");
}

TEST(RunTimeStopDeathTest, AReportThatCannotBeWrittenIsLostButTheExitCodeStays) {
  EXPECT_EXIT(
      {
        start_child_console();
        platform::attach_console(nullptr, {});
        console::INOUTRES = 106;
        runtime::IOCHECK();
      },
      ::testing::ExitedWithCode(106), "^(\\|\n)+$");
}

TEST(IoCheck, WithNoPendingResultItReturnsAndChangesNothing) {
  console::INOUTRES = 0;
  runtime::IOCHECK();
  EXPECT_EQ(console::INOUTRES, 0);
}

// A stack check that fires stops the run with 202: passing both checks, the
// child ends normally, with no report.
TEST(RunTimeStopDeathTest, TheStackCheckPassesWithRoomAndAfterTheFirstFailure) {
  EXPECT_EXIT(
      {
        start_child_console();
        runtime::STACKBOTTOM = below_here(1000000);
        runtime::STACKERROR = false;
        runtime::STACKCHECK(64);
        if (runtime::STACKERROR) platform::exit_process(1);
        runtime::STACKBOTTOM = below_here(0);
        runtime::STACKERROR = true;  // as after a first failure: the stop must be able to run
        runtime::STACKCHECK(64);
        runtime::DO_EXIT();
      },
      ::testing::ExitedWithCode(0), "^(\\|\n)+$");
}

}  // namespace
