// How a fault becomes a stop. The handler runs on its own signal stack (the
// thread's stack may be the thing that ran out), records the fault, and edits
// the interrupted context so that, when the handler returns, the thread goes
// on in JUMPTOHANDLEERRORFRAME as if the faulting instruction had called it:
//
//   - RIP := JUMPTOHANDLEERRORFRAME; RBP stays the faulting frame pointer;
//   - RSP := below the faulting stack pointer's red zone, 16-byte aligned as
//     at a function entry, with the faulting instruction's address pushed
//     where the return address goes; after a stack overflow the stop stack's
//     top instead, since the thread's own stack has no room left;
//   - the saved x87 status word and MXCSR lose their exception flags, so that
//     a pending x87 exception does not fault again at the first x87
//     instruction after the return (the x87 unit reports an exception when
//     the next floating-point instruction starts, not at the one that raised
//     it; the kernel hands the handler a clean unit and puts the saved one
//     back on the return).
//
// Everything the handler touches is set up at installation: it allocates
// nothing and takes no lock.
#include "runtime/faults.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

#include "platform/process.h"
#include "platform/process_memory.h"
#include "runtime/error_state.h"
#include "runtime/fault_instruction.h"
#include "runtime/fault_numbers.h"
#include "runtime/fpu.h"
#include "runtime/stack_overflow.h"
#include "runtime/stop.h"

namespace runtime {

std::uint8_t EXCEPTLEVEL = 0;
void* EXCEPTEIP[MAXEXCEPTIONLEVEL] = {};
std::uint16_t EXCEPTERROR[MAXEXCEPTIONLEVEL] = {};
bool RESETFPU[MAXEXCEPTIONLEVEL] = {};

namespace {

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGINT};
constexpr int kHandledCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

// The handler's own stack holds the signal frame with the whole extended
// processor state, which is several KiB on processors with wide vector units.
constexpr std::size_t kMinHandlerStack = 64 * 1024;
// The stop after a stack overflow finalises the modules and writes the
// report with its back-trace: far more than the handler needs.
constexpr std::size_t kStopStackSize = 1024 * 1024;
// Code may keep data in the 128 bytes below the stack pointer without moving it.
constexpr std::uintptr_t kRedZone = 128;
constexpr std::uint16_t kX87ExceptionBits = 0x80FF;  // busy, summary, stack fault, six flags
constexpr std::uint32_t kSseExceptionFlags = 0x3F;
constexpr greg_t kDirectionFlag = 0x400;

struct StackRegion {
  std::uintptr_t base = 0;
  std::uintptr_t top = 0;  // 16-byte aligned; 0 when there is none
  bool contains(std::uintptr_t p) const { return top != 0 && p >= base && p <= top; }
};

bool g_installed = false;
struct sigaction g_previous[kHandledCount];
bool g_taken[kHandledCount];
stack_t g_previous_signal_stack;
StackRegion g_handler_stack;
StackRegion g_stop_stack;
std::uint64_t g_stack_size_limit = UINT64_MAX;

// Anonymous memory with an inaccessible page below it, so that running off
// the bottom faults instead of writing into a neighbour.
StackRegion map_stack_region(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  size = (size + page - 1) / page * page;
  void* p = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return {};
  mprotect(p, page, PROT_NONE);
  const auto base = reinterpret_cast<std::uintptr_t>(p) + page;
  return {base, base + size};
}

std::uint64_t stack_size_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

FaultFacts inspect_fault(int signal, const siginfo_t* info, const greg_t* regs) {
  FaultFacts facts;
  if (signal != SIGSEGV) return facts;
  const auto sp = static_cast<std::uintptr_t>(regs[REG_RSP]);
  const auto ip = reinterpret_cast<const void*>(regs[REG_RIP]);
  // A fault of the stop itself, running on the stop stack, is no overflow of
  // the thread's stack, whatever address it touched.
  facts.stack_overflow =
      info->si_code == SEGV_MAPERR && !g_stop_stack.contains(sp) &&
      is_stack_overflow_access(reinterpret_cast<std::uintptr_t>(info->si_addr), sp,
                               reinterpret_cast<std::uintptr_t>(STACKTOP), g_stack_size_limit);
  if (facts.stack_overflow) return facts;
  facts.prefetch = IS_PREFETCH(ip);
  facts.privileged = info->si_code == SI_KERNEL && is_privileged_instruction(ip);
  return facts;
}

// The operating system's own handling: the default action of the signal, with
// the tty put back first, since that action ends the process without our exit.
void leave_to_default_action(int signal) {
  platform::run_exit_hooks();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Blocked while the handler runs, so it is taken, with the default action,
  // as the handler returns: also for a signal that would not come back by
  // running the instruction again.
  raise(signal);
}

void clear_floating_point_exceptions(ucontext_t* uc) {
  if (uc->uc_mcontext.fpregs == nullptr) return;
  uc->uc_mcontext.fpregs->swd &= static_cast<std::uint16_t>(~kX87ExceptionBits);
  uc->uc_mcontext.fpregs->mxcsr &= ~kSseExceptionFlags;
}

// Sets the context up to resume in JUMPTOHANDLEERRORFRAME; false when no stack
// with room is left for it.
bool send_to_stop(greg_t* regs, void* fault_address, bool stack_overflow) {
  const auto sp = static_cast<std::uintptr_t>(regs[REG_RSP]);
  const bool on_stop_stack = g_stop_stack.contains(sp);
  std::uintptr_t entry_sp = ((sp - kRedZone - 16) & ~std::uintptr_t{15}) - 8;
  if (stack_overflow || !platform::write_own_memory(reinterpret_cast<void*>(entry_sp),
                                                    &fault_address, sizeof fault_address)) {
    // The stop stack is started afresh only when it is not in use already.
    if (on_stop_stack || g_stop_stack.top == 0) return false;
    entry_sp = g_stop_stack.top - 8;
    *reinterpret_cast<void**>(entry_sp) = fault_address;
  }
  regs[REG_RSP] = static_cast<greg_t>(entry_sp);
  regs[REG_RIP] = reinterpret_cast<greg_t>(&JUMPTOHANDLEERRORFRAME);
  regs[REG_EFL] &= ~kDirectionFlag;  // as every function expects at entry
  return true;
}

}  // namespace

// The body of JUMPTOHANDLEERRORFRAME, called by its entry below with the
// faulting frame pointer.
extern "C" [[noreturn]] __attribute__((used, noinline)) void runtime_stop_for_waiting_fault(
    void* faulting_frame) {
  if (EXCEPTLEVEL > 0) --EXCEPTLEVEL;
  const std::uint8_t slot = EXCEPTLEVEL;
  if (RESETFPU[slot]) SYSRESETFPU();
  HANDLEERRORADDRFRAME(EXCEPTERROR[slot], EXCEPTEIP[slot], faulting_frame);
}

// The entry is written out so that nothing runs before the faulting frame
// pointer is taken: it builds a frame whose link is that pointer and whose
// return address is the faulting instruction, and calls the body from it with
// the stack aligned for a call.
asm(R"(
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .type JUMPTOHANDLEERRORFRAME, @function
JUMPTOHANDLEERRORFRAME:
    .cfi_startproc
    endbr64
    movq %rbp, %rdi
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    call runtime_stop_for_waiting_fault
    ud2
    .cfi_endproc
    .size JUMPTOHANDLEERRORFRAME, .-JUMPTOHANDLEERRORFRAME
)");

void SYSWIN32_I386_EXCEPTION_HANDLER(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  greg_t* regs = uc->uc_mcontext.gregs;
  // The interrupted instruction. For a deferred x87 exception that is the
  // later x87 instruction that found it pending, which is where the report
  // puts it; the x87 unit's own last-instruction pointer (fpregs->rip) still
  // names the one that raised it.
  void* const fault_address = reinterpret_cast<void*>(regs[REG_RIP]);
  const FaultFacts facts = inspect_fault(signal, info, regs);
  const FaultRow row = map_fault(signal, info->si_code, facts);
  if (row.dismissed) return;
  if (EXCEPTLEVEL >= MAXEXCEPTIONLEVEL) {
    leave_to_default_action(signal);
    return;
  }
  if (!send_to_stop(regs, fault_address, facts.stack_overflow)) {
    leave_to_default_action(signal);
    return;
  }
  EXCEPTEIP[EXCEPTLEVEL] = fault_address;
  EXCEPTERROR[EXCEPTLEVEL] = row.number;
  RESETFPU[EXCEPTLEVEL] = row.reset_fpu;
  ++EXCEPTLEVEL;
  // The stop runs on the stop stack, below the checked stack: later stack
  // checks must let it run, as after a failed stack check.
  if (facts.stack_overflow) STACKERROR = true;
  clear_floating_point_exceptions(uc);
}

void install_fault_handler() {
  if (g_installed) return;
  g_stack_size_limit = stack_size_limit();
  const long signal_stack_size = sysconf(_SC_SIGSTKSZ);
  std::size_t handler_stack_size = kMinHandlerStack;
  if (signal_stack_size > 0 && 4 * static_cast<std::size_t>(signal_stack_size) > handler_stack_size)
    handler_stack_size = 4 * static_cast<std::size_t>(signal_stack_size);
  g_handler_stack = map_stack_region(handler_stack_size);
  g_stop_stack = map_stack_region(kStopStackSize);
  if (g_handler_stack.top != 0) {
    stack_t signal_stack{};
    signal_stack.ss_sp = reinterpret_cast<void*>(g_handler_stack.base);
    signal_stack.ss_size = g_handler_stack.top - g_handler_stack.base;
    sigaltstack(&signal_stack, &g_previous_signal_stack);
  }

  struct sigaction action {};
  action.sa_sigaction = SYSWIN32_I386_EXCEPTION_HANDLER;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&action.sa_mask);
  for (int k = 0; k < kHandledCount; ++k) {
    sigaction(kHandledSignals[k], nullptr, &g_previous[k]);
    // An interrupt key ignored by whoever started us (a background job) stays
    // ignored.
    g_taken[k] = !(kHandledSignals[k] == SIGINT && g_previous[k].sa_handler == SIG_IGN);
    if (g_taken[k]) sigaction(kHandledSignals[k], &action, nullptr);
  }
  g_installed = true;
}

void remove_fault_handler() {
  if (!g_installed) return;
  for (int k = 0; k < kHandledCount; ++k)
    if (g_taken[k]) sigaction(kHandledSignals[k], &g_previous[k], nullptr);
  // The stacks stay mapped: the stop may still be running on the stop stack.
  if (g_handler_stack.top != 0) sigaltstack(&g_previous_signal_stack, nullptr);
  g_installed = false;
}

}  // namespace runtime
