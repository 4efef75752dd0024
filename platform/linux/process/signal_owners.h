// Who handles each signal the program takes, in each phase of a run. Two
// installers read this table and nothing else decides it: the terminal's
// (terminal/terminal_signals.cpp), which puts the terminal back on every way
// out, and the fault handler's (faults/fault_filter.cpp), which turns a
// signal into a run-time error with its report.
//
// The phases: the start-up, from the fault handler's installation to
// accept_interrupts() (the run-time has neither its output nor its tables
// yet, so a stop then would end the run with no report); the run, from there
// to remove_fault_filter(); the end, the last steps of the exit after it.
// The terminal's handlers go in first, at the console's start; the fault
// handler takes its signals over from them and hands them back at its
// removal.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform {

enum class SignalOwner : std::uint8_t {
  kSystem,    // nothing of ours: the signal's default action
  kTerminal,  // the terminal's handler, doing its action below
  kFaults,    // the fault handler: a run-time error
  kHeld,      // the fault handler's, blocked: it waits in the kernel
};

// What the terminal's handler does with the signal.
enum class TerminalAction : std::uint8_t {
  kNone,    // the terminal installs nothing: the fault handler restores the
            // terminal through the exit hooks itself
  kEnd,     // the terminal restored, the signal's default action ends the
            // process, so whoever waits for it sees the same status as
            // without the handler
  kStop,    // the terminal released, the job stops as it would
  kRetake,  // the terminal taken again; a redraw is due
  kRedraw,  // the terminal's size may have changed; a redraw is due
};

struct SignalOwners {
  int signal;
  SignalOwner start_up;
  SignalOwner run;
  SignalOwner end;
  TerminalAction terminal;
};

namespace signal_owners {
using enum SignalOwner;
using enum TerminalAction;

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught. One the program found ignored at its start stays ignored
// (see the installers).
inline constexpr SignalOwners kTable[] = {
    // The processor faults.
    {SIGSEGV, kFaults, kFaults, kSystem, kNone},
    {SIGBUS, kFaults, kFaults, kSystem, kNone},
    {SIGILL, kFaults, kFaults, kSystem, kNone},
    {SIGFPE, kFaults, kFaults, kSystem, kNone},
    {SIGTRAP, kFaults, kFaults, kSystem, kNone},
    {SIGSYS, kFaults, kFaults, kSystem, kNone},
    // The interrupt key: a run-time error once the run-time can report it;
    // the stop for it happens where the interrupt found the program. During
    // the end-of-run hand-off the fault handler takes it as the end of the
    // hand-off's waits instead.
    {SIGINT, kHeld, kFaults, kTerminal, kEnd},
    // The job control and the window.
    {SIGTSTP, kTerminal, kTerminal, kTerminal, kStop},
    {SIGCONT, kTerminal, kTerminal, kTerminal, kRetake},
    {SIGWINCH, kTerminal, kTerminal, kTerminal, kRedraw},
    // The rest that end the process.
    {SIGHUP, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGQUIT, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGABRT, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGUSR1, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGUSR2, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGPIPE, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGALRM, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGTERM, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGSTKFLT, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGXCPU, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGXFSZ, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGVTALRM, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGPROF, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGIO, kTerminal, kTerminal, kTerminal, kEnd},
    {SIGPWR, kTerminal, kTerminal, kTerminal, kEnd},
};

// The real-time signals, SIGRTMIN to SIGRTMAX (numbers the C library fixes
// only at run time), each as this row says.
inline constexpr SignalOwners kRealTime = {0, kTerminal, kTerminal, kTerminal, kEnd};

}  // namespace signal_owners

// The signals the fault handler takes during the run, in the table's order.
inline constexpr std::size_t kFaultHandlerSignalCount = [] {
  std::size_t n = 0;
  for (const SignalOwners& s : signal_owners::kTable)
    if (s.run == SignalOwner::kFaults) ++n;
  return n;
}();

}  // namespace platform
