// Faults on Windows arrive at the unhandled-exception filter, on the faulting
// thread, with the exception record and the thread's saved context. The
// filter hands them to the run-time's own filter and lets the thread go on
// with the context as that filter left it, or leaves the fault to the
// system's own handling.
//
// The fault's address is the saved instruction pointer, where the thread was
// stopped: for a floating-point exception of the x87 unit that is the later
// floating-point instruction that reported it, as the report wants it (the
// exception record names the instruction that raised it instead). INTO
// traps with the instruction pointer already past it; the record names the
// INTO itself, as it names the faulting instruction of every other fault.
//
// The interrupt key is no exception on Windows: the console's default
// handler ends the process.
#include <windows.h>

#include <cstdint>

#include "platform/common/process_memory.h"
#include "platform/common/stop_stack.h"
#include "platform/faults.h"
#include "platform/windows/faults/fault_context.h"

namespace platform {
namespace {

FaultFilter g_filter = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;

constexpr std::uint8_t kInto = 0xCE;

void* fault_instruction(std::uint32_t code, const CONTEXT& saved) {
  auto* ip = reinterpret_cast<std::uint8_t*>(saved.Eip);
  if (code == kIntegerOverflow) {
    std::uint8_t before = 0;
    if (read_own_memory(ip - 1, &before, 1) == 1 && before == kInto) return ip - 1;
  }
  return ip;
}

LONG WINAPI unhandled_exception(EXCEPTION_POINTERS* pointers) {
  if (!g_filter) return EXCEPTION_CONTINUE_SEARCH;
  FaultContext context{pointers->ContextRecord};
  const auto code = static_cast<std::uint32_t>(pointers->ExceptionRecord->ExceptionCode);
  const FaultRecord record{code, fault_instruction(code, *context.saved)};
  return g_filter(record, context) == FaultDisposition::kResume ? EXCEPTION_CONTINUE_EXECUTION
                                                                : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_fault_filter(FaultFilter filter) {
  g_filter = filter;
  set_up_stop_stack();
  g_previous = SetUnhandledExceptionFilter(unhandled_exception);
}

void remove_fault_filter() {
  SetUnhandledExceptionFilter(g_previous);
  g_filter = nullptr;
}

void accept_interrupts() {}

}  // namespace platform
