#include "runtime/entry.h"

#include "platform/outermost_call.h"
#include "platform/process_console.h"
#include "runtime/error_state.h"
#include "runtime/faults.h"
#include "runtime/fpu.h"
#include "runtime/stop.h"

namespace runtime {

__attribute__((noinline)) void EXE_ENTRY(MainBlock main_block) {
  platform::start_process_console();
  install_fault_handler();
  set_final_exit_hook(remove_fault_handler);
  SYSRESETFPU();
  platform::open_process_console();
  STACKTOP = __builtin_frame_address(0);
  // With a nil frame link: the caller walk of a report ends with this line.
  platform::call_as_outermost_frame(main_block);
  // The main block ends the run itself; should it come back, the run ends
  // normally.
  DO_EXIT();
}

}  // namespace runtime
