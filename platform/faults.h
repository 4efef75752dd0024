// Faults as the run-time's fault filter sees them on every platform: a record
// with the fault's exception code and the address of the instruction it
// belongs to, and the interrupted thread's saved state, which the filter edits
// to send the thread on to the stop. Each platform catches faults its own way
// (signals, an unhandled-exception filter) and turns what it caught into this
// record before it calls the filter.
#pragma once

#include <cstdint>

namespace platform {

// Exception codes, numbered as the Windows exception codes are: the two top
// bits are the severity (both set: an error), so that a code the filter's
// table does not know still says how grave it is.
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kFloatDenormalOperand = 0xC000008D;
inline constexpr std::uint32_t kFloatDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kFloatInexactResult = 0xC000008F;
inline constexpr std::uint32_t kFloatInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kFloatOverflow = 0xC0000091;
inline constexpr std::uint32_t kFloatStackCheck = 0xC0000092;
inline constexpr std::uint32_t kFloatUnderflow = 0xC0000093;
inline constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kIntegerOverflow = 0xC0000095;
inline constexpr std::uint32_t kPrivilegedInstruction = 0xC0000096;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kControlCExit = 0xC000013A;
// Warnings: no row of their own and not of error severity.
inline constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kBreakpoint = 0x80000003;
inline constexpr std::uint32_t kSingleStep = 0x80000004;
// What only some platforms have (a SIGFPE or SIGTRAP sent by another
// process, a refused system call): bit 29 marks a code that is no system's
// own, the low bits say which; never of error severity.
inline constexpr std::uint32_t kForeignFaultBase = 0x20000000;

struct FaultRecord {
  std::uint32_t code;
  // The instruction the fault belongs to: the faulting one; for a breakpoint
  // the trapping one; for an interrupt the one that was about to run.
  void* address;
};

// The interrupted thread's saved state; each implementation defines it.
struct FaultContext;

// Replaces the frame pointer in the saved state (the stop then walks from
// that frame).
void set_frame_pointer(FaultContext& context, std::uintptr_t frame);

// Clears the exception flags of the saved floating-point state, so that an
// exception left pending does not fault again once the thread goes on.
void clear_floating_point_exceptions(FaultContext& context);

// Sets the saved state up so that the thread goes on in `stop` as if the
// instruction at `return_address` had called it: `stop` is called with the
// frame pointer as it stands, from a frame that links to that frame pointer
// and returns to `return_address`, with the flags as a function expects them
// (direction and alignment check clear). It runs on the thread's stack, or on
// a stack of its own kept for it when `own_stack` is true or the thread's
// stack has no room. False when no stack is left for it.
using StopEntry = void (*)(void* faulting_frame);
bool resume_as_called(FaultContext& context, StopEntry stop, void* return_address, bool own_stack);

// The innermost frame of the interrupted thread that returns into the
// executable's own code: its frame pointer and the return address into that
// code. False when there is none.
struct OwnCodeFrame {
  std::uintptr_t frame;
  void* return_address;
};
bool innermost_own_code_frame(const FaultContext& context, OwnCodeFrame& found);

// Whether the address lies in the executable's own code (not in a library).
bool is_own_code(const void* address);

// What the filter decides about a fault.
enum class FaultDisposition {
  kResume,         // go on with the (possibly edited) saved state
  kDefaultAction,  // leave the fault to the operating system's own handling
};
using FaultFilter = FaultDisposition (*)(const FaultRecord& record, FaultContext& context);

// Makes `filter` the handler of every fault and of the interrupt key, from now
// until remove_fault_filter(). The interrupt key is held back until
// accept_interrupts(): the stop it makes writes a report with a back-trace,
// and what that needs is set up later in the start-up.
void install_fault_filter(FaultFilter filter);
void remove_fault_filter();
// From now on the interrupt key reaches the filter; one pressed since
// install_fault_filter() reaches it at once. (On Windows Ctrl+C is the
// console's, never the filter's: nothing to do.)
void accept_interrupts();

}  // namespace platform
