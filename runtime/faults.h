// The fault handler: processor faults and the interrupt key end the run
// through the common stop, with the fault's run-time error number, the
// faulting instruction's address and the faulting frame, like a failed check.
//
// A fault arrives as a signal. The handler only records the fault in the next
// waiting slot and sends the faulting thread on to JUMPTOHANDLEERRORFRAME; the
// stop itself then runs on that thread outside the handler, as ordinary code.
#pragma once

#include <csignal>
#include <cstdint>

namespace runtime {

inline constexpr int MAXEXCEPTIONLEVEL = 16;

// Faults recorded by the handler and not yet taken over by the stop.
extern std::uint8_t EXCEPTLEVEL;
extern void* EXCEPTEIP[MAXEXCEPTIONLEVEL];
extern std::uint16_t EXCEPTERROR[MAXEXCEPTIONLEVEL];
extern bool RESETFPU[MAXEXCEPTIONLEVEL];

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS
// and SIGINT, on an alternate signal stack, and sets up the stack the stop runs
// on after a stack overflow. Called by EXE_ENTRY before the main block runs.
void install_fault_handler();
// Puts the earlier dispositions back; run at the final exit.
void remove_fault_handler();

// The signal handler itself.
void SYSWIN32_I386_EXCEPTION_HANDLER(int signal, siginfo_t* info, void* context);

// Where a faulting thread is sent. It is entered as if the faulting
// instruction had called it: the faulting frame pointer still in place and
// the faulting instruction's address where a return address would be. It takes
// the newest waiting fault, resets the floating-point unit if the fault's row
// says so, and stops through HANDLEERRORADDRFRAME.
extern "C" [[noreturn]] void JUMPTOHANDLEERRORFRAME();

}  // namespace runtime
