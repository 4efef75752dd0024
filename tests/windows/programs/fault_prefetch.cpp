// An access violation on a prefetch is dismissed and the prefetch runs again;
// on any other instruction it is run-time error 216. A processor does not
// fault on a prefetch (nor does Wine make it), so the access violation is
// raised by the program itself, through RtlRaiseException called so that it
// returns to the instruction in question: that is where the exception's saved
// context stands, and where the thread goes on when the fault is dismissed.
// First a prefetch follows the raise (the run goes on and says so), then a
// NOP (the run stops at the NOP).
#include <windows.h>

#include "console/text_output.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

using RaiseFunction = void(WINAPI*)(EXCEPTION_RECORD*);

RaiseFunction g_raise = nullptr;
EXCEPTION_RECORD g_access_violation{};
volatile char g_target = 0;

void raise_before_prefetch() {
  asm volatile("pushl %1\n\tcall *%0\n\tprefetcht0 (%2)"
               :
               : "r"(g_raise), "r"(&g_access_violation), "r"(&g_target)
               : "eax", "ecx", "edx", "memory", "cc");
}

void dismiss_then_stop() {
  runtime::STACKCHECK(64);
  raise_before_prefetch();
  console::WRITETEXT(console::OUTPUT, "the prefetch was dismissed");
  runtime::IOCHECK();
  console::WRITELNEND(console::OUTPUT);
  runtime::IOCHECK();
  FAULT_PROGRAM_MARK(fault_begins);
  asm volatile("pushl %1\n\tcall *%0\n\tnop"
               :
               : "r"(g_raise), "r"(&g_access_violation)
               : "eax", "ecx", "edx", "memory", "cc");
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  g_raise = reinterpret_cast<RaiseFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlRaiseException")));
  g_access_violation.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  fault_program::run_faulting_procedure(dismiss_then_stop);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
