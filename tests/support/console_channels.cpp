/*
 * Gives a test freshly opened console channels: the I/O result is cleared first, and the key state
 * is reset last.
 */
#include "tests/support/console_channels.h"

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "platform/console_api.h"
#include "runtime/modules.h"

namespace testing_support {

void open_console_channels() {
  console::INOUTRES = 0;
  const auto out = platform::get_std_handle(platform::StdHandle::kOutput);
  const auto in = platform::get_std_handle(platform::StdHandle::kInput);
  runtime::SYSINITSTDIO();
  console::CRTINITWINDOW();
  console::ASSIGNCRT(console::OUTPUT);
  console::REWRITE(console::OUTPUT);
  // Stored after REWRITE, so that OUTPUT ends up with the handle fetched above whatever the
  // opening put there.
  console::OUTPUT.HANDLE = out;
  console::ASSIGNCRT(console::INPUT);
  console::RESET(console::INPUT);
  console::INPUT.HANDLE = in;
  console::reset_key_state();
}

}  // namespace testing_support
