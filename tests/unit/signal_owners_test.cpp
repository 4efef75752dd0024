// The table of who owns each signal, and the two installers that read it: in
// each phase the signal's disposition is the one the table names.
#include "platform/linux/process/signal_owners.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/faults.h"
#include "platform/linux/terminal/terminal_signals.h"
#include "tests/support/target_program.h"

namespace {

using platform::SignalOwner;
using platform::SignalOwners;
using platform::TerminalAction;
namespace signal_owners = platform::signal_owners;

TEST(SignalOwners, EverySignalHasOneRowAndTheTerminalActsWhereItOwnsOne) {
  std::set<int> seen;
  for (const SignalOwners& s : signal_owners::kTable) {
    EXPECT_TRUE(seen.insert(s.signal).second) << "signal " << s.signal << " has two rows";
    const bool terminal_owns = s.start_up == SignalOwner::kTerminal ||
                               s.run == SignalOwner::kTerminal || s.end == SignalOwner::kTerminal;
    EXPECT_EQ(terminal_owns, s.terminal != TerminalAction::kNone) << "signal " << s.signal;
    // Only the fault handler holds a signal, and only until its run.
    if (s.start_up == SignalOwner::kHeld) {
      EXPECT_EQ(s.run, SignalOwner::kFaults) << "signal " << s.signal;
    }
    EXPECT_NE(s.run, SignalOwner::kHeld);
    EXPECT_NE(s.end, SignalOwner::kHeld);
  }
}

bool has_handler(int signal_number) {
  struct sigaction found {};
  sigaction(signal_number, nullptr, &found);
  return found.sa_handler != SIG_DFL && found.sa_handler != SIG_IGN;
}

bool blocked(int signal_number) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

platform::FaultDisposition leave_to_system(const platform::FaultRecord&, platform::FaultContext&) {
  return platform::FaultDisposition::kDefaultAction;
}

// Each phase in turn, in a process of its own (the handlers stay installed):
// a signal has a handler of ours exactly where the table names an owner, and
// is blocked exactly where it names kHeld. Exits 0, or 1 naming the first
// signal found otherwise on standard error.
void check_phases() {
  const auto check = [](const char* phase, SignalOwner SignalOwners::*column) {
    for (const SignalOwners& s : signal_owners::kTable) {
      const SignalOwner owner = s.*column;
      if (has_handler(s.signal) != (owner != SignalOwner::kSystem) ||
          blocked(s.signal) != (owner == SignalOwner::kHeld)) {
        std::fprintf(stderr, "%s: signal %d not as the table says\n", phase, s.signal);
        std::exit(1);
      }
    }
  };
  // As a program starts: every signal of the table at its default action and
  // unblocked (the sanitizers' own fault handlers put aside).
  for (const SignalOwners& s : signal_owners::kTable) {
    signal(s.signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, s.signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  }
  platform::follow_terminal_signals();
  platform::install_fault_filter(leave_to_system);
  check("start-up", &SignalOwners::start_up);
  platform::accept_interrupts();
  check("run", &SignalOwners::run);
  platform::remove_fault_filter();
  check("end", &SignalOwners::end);
  std::exit(0);
}

TEST(SignalOwnersDeathTest, BothInstallersGiveEachPhaseTheTablesOwners) {
  // A child started afresh, with the dispositions a new process has; under
  // an emulator the test program cannot start itself again, and the forked
  // child has the dispositions the test program started with, the same.
  GTEST_FLAG_SET(death_test_style,
                 testing_support::tests_run_under_emulator() ? "fast" : "threadsafe");
  EXPECT_EXIT(check_phases(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
