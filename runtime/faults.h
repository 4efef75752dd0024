// The fault handler: processor faults and the interrupt key end the run
// through the common stop, with the fault's run-time error number, the
// faulting instruction's address and the faulting frame, like a failed check.
//
// The platform catches each fault and hands it over as an exception code with
// the thread's saved state. The handler only records the fault in the next
// waiting slot and sends the faulting thread on to JUMPTOHANDLEERRORFRAME; the
// stop itself then runs on that thread outside the handler, as ordinary code.
#pragma once

#include <cstdint>

#include "platform/faults.h"

namespace runtime {

inline constexpr int MAXEXCEPTIONLEVEL = 16;

// Faults recorded by the handler and not yet taken over by the stop.
extern std::uint8_t EXCEPTLEVEL;
extern void* EXCEPTEIP[MAXEXCEPTIONLEVEL];
extern std::uint16_t EXCEPTERROR[MAXEXCEPTIONLEVEL];
extern bool RESETFPU[MAXEXCEPTIONLEVEL];

// Makes the handler the platform's fault filter; called by EXE_ENTRY before
// the main block runs.
void install_fault_handler();
// Removes it again; run at the final exit.
void remove_fault_handler();

// Named after the Win32 run-time's exception filter, whose part it plays on every platform.
platform::FaultDisposition SYSWIN32_I386_EXCEPTION_HANDLER(const platform::FaultRecord& record,
                                                           platform::FaultContext& context);

// Where a faulting thread is sent. It is entered as if the faulting
// instruction had called it, with the faulting frame pointer. It takes the
// newest waiting fault, resets the floating-point unit if the fault's row says
// so, and stops through HANDLEERRORADDRFRAME.
[[noreturn]] void JUMPTOHANDLEERRORFRAME(void* faulting_frame);

}  // namespace runtime
