// The entry routine of a program built on this run-time.
#pragma once

namespace runtime {

using MainBlock = void (*)();

// Sets the process up (console, fault handler, floating-point mode), records
// the stack top and runs the main block, which ends the run through DO_EXIT.
// The fault handler goes again at the final exit. The console is started
// first and completed after the fault handler and the floating-point mode:
// those are set up while the terminal answers its start-up queries.
[[noreturn]] void EXE_ENTRY(MainBlock main_block);

}  // namespace runtime
