#include "runtime/entry.h"

#include "platform/process_console.h"
#include "runtime/error_state.h"
#include "runtime/faults.h"
#include "runtime/fpu.h"
#include "runtime/stop.h"

namespace runtime {

__attribute__((noinline)) void EXE_ENTRY(MainBlock main_block) {
  platform::open_process_console();
  install_fault_handler();
  set_final_exit_hook(remove_fault_handler);
  SYSRESETFPU();
  STACKTOP = __builtin_frame_address(0);
  // The main block is called with a nil frame link, so that the caller walk of
  // a report ends with the line for this call. The extra 8 bytes keep the
  // stack 16-byte aligned at the call.
  asm volatile(
      "sub $8, %%rsp\n\t"
      "push %%rbp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "pop %%rbp\n\t"
      "add $8, %%rsp"
      :
      : "r"(main_block)
      : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc");
  // The main block ends the run itself; should it come back, the run ends
  // normally.
  DO_EXIT();
}

}  // namespace runtime
