// How a fault becomes a stop. The handler records the fault and has the
// platform edit the interrupted state so that, when the handler returns, the
// thread goes on in JUMPTOHANDLEERRORFRAME as if the faulting instruction had
// called it, with the faulting frame pointer in place; after a stack overflow
// on a stack of its own, since the thread's stack has no room left. The saved
// floating-point state loses its exception flags, so that a pending x87
// exception does not fault again at the first x87 instruction after the
// return (the x87 unit reports an exception when the next floating-point
// instruction starts, not at the one that raised it).
//
// An interrupt that arrives while the thread waits in the operating system
// (for a key, mostly) finds it in a library, not in the program's code: its
// address says nothing and changes from run to run, and the library's frame
// pointer register may hold anything. Such a fault is reported at the return
// point of the innermost call from the program's own code, with that
// routine's frame, as if the call itself had faulted.
//
// An interrupt during the end-of-run hand-off is no fault: the run's result
// is decided by then, and the interrupt only ends the hand-off's waits.
//
// The handler allocates nothing and takes no lock.
#include "runtime/faults.h"

#include "platform/extended_real.h"
#include "platform/handoff_transport.h"
#include "runtime/error_state.h"
#include "runtime/fault_instruction.h"
#include "runtime/fault_numbers.h"
#include "runtime/fpu.h"
#include "runtime/screen_handoff.h"
#include "runtime/stop.h"

namespace runtime {

std::uint8_t EXCEPTLEVEL = 0;
void* EXCEPTEIP[MAXEXCEPTIONLEVEL] = {};
std::uint16_t EXCEPTERROR[MAXEXCEPTIONLEVEL] = {};
bool RESETFPU[MAXEXCEPTIONLEVEL] = {};

__attribute__((noinline)) void JUMPTOHANDLEERRORFRAME(void* faulting_frame) {
  if (EXCEPTLEVEL > 0) --EXCEPTLEVEL;
  const std::uint8_t slot = EXCEPTLEVEL;
  if (RESETFPU[slot]) SYSRESETFPU();
  HANDLEERRORADDRFRAME(EXCEPTERROR[slot], EXCEPTEIP[slot], faulting_frame);
}

platform::FaultDisposition SYSWIN32_I386_EXCEPTION_HANDLER(const platform::FaultRecord& record,
                                                           platform::FaultContext& context) {
  // The run's result is decided before the hand-off: an interrupt there
  // ends the hand-off's waits, and the run ends with its own exit code.
  if (record.code == platform::kControlCExit && HANDOFF_UNDER_WAY) {
    platform::end_host_waits();
    return platform::FaultDisposition::kResume;
  }
  const FaultRow row = map_fault(
      record.code, record.code == platform::kAccessViolation && IS_PREFETCH(record.address));
  if (row.dismissed) return platform::FaultDisposition::kResume;
  if (EXCEPTLEVEL >= MAXEXCEPTIONLEVEL) return platform::FaultDisposition::kDefaultAction;
  void* report_address = record.address;
  platform::OwnCodeFrame caller{};
  const bool outside =
      !platform::is_own_code(record.address) && platform::innermost_own_code_frame(context, caller);
  const bool stack_overflow = record.code == platform::kStackOverflow;
  if (outside) {
    report_address = caller.return_address;
    platform::set_frame_pointer(context, caller.frame);
  }
  if (!platform::resume_as_called(context, JUMPTOHANDLEERRORFRAME, report_address, stack_overflow))
    return platform::FaultDisposition::kDefaultAction;
  EXCEPTEIP[EXCEPTLEVEL] = report_address;
  EXCEPTERROR[EXCEPTLEVEL] = row.number;
  RESETFPU[EXCEPTLEVEL] = row.reset_fpu;
  ++EXCEPTLEVEL;
  // The stop runs on a stack of its own, below the checked stack: later stack
  // checks must let it run, as after a failed stack check.
  if (stack_overflow) STACKERROR = true;
  platform::clear_floating_point_exceptions(context);
  return platform::FaultDisposition::kResume;
}

// Where real arithmetic done in software reports a pending exception: the
// same number and floating-point reset as the processor's fault would get,
// stopped like a failed check with the frame of the operation that found it,
// so that the report names the line that called the operation.
__attribute__((noinline)) void real_fault(std::uint32_t code, void* operation_frame) {
  const FaultRow row = map_fault(code, false);
  if (row.reset_fpu) SYSRESETFPU();
  HANDLEERRORFRAME(row.number, operation_frame);
}

void install_fault_handler() {
  platform::install_fault_filter(SYSWIN32_I386_EXCEPTION_HANDLER);
  platform::set_real_fault_report(real_fault);
}

void remove_fault_handler() {
  platform::set_real_fault_report(nullptr);
  platform::remove_fault_filter();
}

}  // namespace runtime
