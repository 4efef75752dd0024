// Faults arrive as signals. The handler runs on its own signal stack, with
// every signal blocked; it works out the exception code and the instruction
// the fault belongs to, hands both with the saved state to the fault filter,
// and either returns into the state as the filter left it or leaves the fault
// to the signal's default action.
//
// Everything the handler touches is set up at installation, but for the main
// thread's stack bounds, which it may read from /proc/self/maps itself (see
// own_stack()): it allocates nothing and takes no lock.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>

#include "platform/faults.h"
#include "platform/linux/faults/fault_codes.h"
#include "platform/linux/faults/fault_context.h"
#include "platform/linux/faults/fault_stacks.h"
#include "platform/linux/faults/processor_state.h"
#include "platform/linux/faults/stack_overflow.h"
#include "platform/linux/process/signal_owners.h"
#include "platform/process.h"

namespace platform {
namespace {

// The signals of the run (process/signal_owners.h), in the table's order.
constexpr auto kHandled = [] {
  std::array<SignalOwners, kFaultHandlerSignalCount> handled{};
  std::size_t n = 0;
  for (const SignalOwners& s : signal_owners::kTable)
    if (s.run == SignalOwner::kFaults) handled[n++] = s;
  return handled;
}();
constexpr std::size_t kHandledCount = kHandled.size();

// The handler's own stack holds the signal frame with the whole extended
// processor state, which is several KiB on processors with wide vector units.
constexpr std::size_t kMinHandlerStack = 64 * 1024;

FaultFilter g_filter = nullptr;
bool g_installed = false;
struct sigaction g_previous[kHandledCount];
bool g_taken[kHandledCount];
stack_t g_previous_signal_stack;
// The signals held at start-up are blocked from install_fault_filter() until
// accept_interrupts().
sigset_t g_held;
bool g_holding = false;
StackRegion g_handler_stack;
std::uint64_t g_stack_size_limit = UINT64_MAX;

FaultFacts inspect_fault(int signal, const siginfo_t& info, const ucontext_t& saved) {
  FaultFacts facts;
  if (signal == SIGSEGV) {
    const std::uintptr_t sp = saved_stack_pointer(saved);
    // A fault of the stop itself, running on the stop stack, is no overflow
    // of the thread's stack, whatever address it touched.
    facts.stack_overflow = info.si_code == SEGV_MAPERR && !stop_stack().contains(sp) &&
                           is_stack_overflow_access(reinterpret_cast<std::uintptr_t>(info.si_addr),
                                                    sp, own_stack().top, g_stack_size_limit);
    if (facts.stack_overflow) return facts;
  }
  add_instruction_facts(signal, info, saved, facts);
  return facts;
}

// The operating system's own handling: the default action of the signal, with
// the tty put back first, since that action ends the process without our exit.
void leave_to_default_action(int signal) {
  run_exit_hooks();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Blocked while the handler runs, so it is taken, with the default action,
  // as the handler returns: also for a signal that would not come back by
  // running the instruction again.
  raise(signal);
}

}  // namespace

extern "C" __attribute__((used)) void sectorsum_fault_signal(int signal, siginfo_t* info,
                                                             void* saved) {
  FaultContext context{static_cast<ucontext_t*>(saved)};
  const FaultFacts facts = inspect_fault(signal, *info, *context.saved);
  const FaultRecord record{fault_code(signal, info->si_code, facts),
                           fault_instruction(signal, *info, *context.saved)};
  if (g_filter(record, context) == FaultDisposition::kDefaultAction)
    leave_to_default_action(signal);
}

void install_fault_filter(FaultFilter filter) {
  if (g_installed) return;
  g_filter = filter;
  g_stack_size_limit = stack_size_limit();
  prepare_own_stack();
  const long signal_stack_size = sysconf(_SC_SIGSTKSZ);
  std::size_t handler_stack_size = kMinHandlerStack;
  if (signal_stack_size > 0 && 4 * static_cast<std::size_t>(signal_stack_size) > handler_stack_size)
    handler_stack_size = 4 * static_cast<std::size_t>(signal_stack_size);
  g_handler_stack = map_stack_region(handler_stack_size);
  set_up_stop_stack();
  if (g_handler_stack.top != 0) {
    stack_t signal_stack{};
    signal_stack.ss_sp = reinterpret_cast<void*>(g_handler_stack.base);
    signal_stack.ss_size = g_handler_stack.top - g_handler_stack.base;
    sigaltstack(&signal_stack, &g_previous_signal_stack);
  }

  struct sigaction action {};
  action.sa_sigaction = sectorsum_fault_signal_entry;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&action.sa_mask);
  // Each handler goes in with one call that also hands back the one found.
  // Blocked meanwhile, an interrupt never reaches the handler while it stands
  // in for SIG_IGN.
  sigset_t previous_mask;
  pthread_sigmask(SIG_BLOCK, &action.sa_mask, &previous_mask);
  sigemptyset(&g_held);
  for (std::size_t k = 0; k < kHandledCount; ++k) {
    const int signal_number = kHandled[k].signal;
    g_taken[k] = sigaction(signal_number, &action, &g_previous[k]) == 0;
    if (!g_taken[k] || kHandled[k].start_up != SignalOwner::kHeld) continue;
    // A signal held at start-up is one sent from outside (the interrupt
    // key); ignored by whoever started us (a background job), it stays so.
    if (g_previous[k].sa_handler == SIG_IGN) {
      sigaction(signal_number, &g_previous[k], nullptr);
      g_taken[k] = false;
    } else if (!sigismember(&previous_mask, signal_number)) {
      sigaddset(&previous_mask, signal_number);
      sigaddset(&g_held, signal_number);
      g_holding = true;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  g_installed = true;
}

void accept_interrupts() {
  if (!g_holding) return;
  g_holding = false;
  pthread_sigmask(SIG_UNBLOCK, &g_held, nullptr);
}

void remove_fault_filter() {
  if (!g_installed) return;
  for (std::size_t k = 0; k < kHandledCount; ++k)
    if (g_taken[k]) sigaction(kHandled[k].signal, &g_previous[k], nullptr);
  // The stacks stay mapped: the stop may still be running on the stop stack.
  if (g_handler_stack.top != 0) sigaltstack(&g_previous_signal_stack, nullptr);
  g_installed = false;
}

}  // namespace platform
