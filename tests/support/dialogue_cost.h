// What the exercise's dialogue costs a program, measured through a
// pseudo-terminal the same way for sectorsum and for the plain C program it
// is set beside: the time from a key to its echo, the bytes the terminal
// gets for the worked example, the time a long paste takes to be read, and
// the per-key count of whatever a trace of a run lists (system calls,
// console calls), taken from runs that differ only in the keys typed.
//
//   DialogueProgram plain{"plain", {.program = path}};
//   const auto [ours, theirs] = echo_times(sectorsum, plain, 50);
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"

namespace testing_support {

struct DialogueProgram {
  std::string name;  // as the figures call it
  PtyOptions options;
  // Under Wine the console takes the terminal into raw mode a moment after
  // the start; keys typed before that would be the terminal's.
  bool under_wine = false;
};

// The program started at 25 x 80 in the C locale and standing at its order
// prompt; null when the prompt did not come.
std::unique_ptr<PtySession> start_at_order_prompt(const DialogueProgram& program);

// Types each key alone and waits until the cursor has moved for it, then
// until nothing has come for `pause`, as a person typing sees each key's
// echo before the next key and the program waits for it meanwhile; false
// when one's echo did not come.
bool type_one_by_one(PtySession& s, const std::vector<std::string>& keys,
                     std::chrono::milliseconds pause);

// The time from a digit typed at the order prompt until it stands on the
// screen, and until the cursor stands behind it, in us; each digit is taken
// back by Backspace. The two programs run side by side and take their rounds
// in turn, so that whatever else the machine does weighs on both alike.
// Empty when a prompt did not come.
struct EchoTimes {
  std::vector<double> drawn_us;
  std::vector<double> cursor_us;
};
std::pair<EchoTimes, EchoTimes> echo_times(const DialogueProgram& first,
                                           const DialogueProgram& second, int rounds);

// All bytes the terminal got for the worked example of order 3, from the
// start to the exit, each line typed when its prompt stands waiting.
std::optional<std::size_t> dialogue_bytes(const DialogueProgram& program);

// The time from the first byte of a paste of `size` zeros at the order
// prompt, followed by Enter, until the run has ended (the order 0 shows the
// final screen at once, and one more Enter ends it); none when it had not
// ended after `limit`.
std::optional<double> paste_to_end_ms(const DialogueProgram& program, std::size_t size,
                                      std::chrono::seconds limit);

// What a trace of a run counts; each figure of it is divided by the keys.
using TraceCounter = std::function<std::vector<double>(const std::string& trace_path)>;
// The program as it runs with its trace written to the given file.
using TracedProgram = std::function<DialogueProgram(const std::string& trace_path)>;

// The count per typed digit and per Backspace: three runs, one digit typed
// at the order prompt; then `keys` more digits; then `keys` digits each
// followed by Backspace, each key typed by type_one_by_one() with `pause`.
// Each run then ends with order 0. Empty figures when a run did not get
// through.
struct PerKeyCounts {
  std::vector<double> per_digit;
  std::vector<double> per_backspace;
};
PerKeyCounts per_key_counts(const TracedProgram& traced, const TraceCounter& count, int keys,
                            std::chrono::milliseconds pause);

// Prints, for `ours` beside `plain`, each with the ratio: the time from the
// start to the order prompt (median of `start_runs`), the echo of a digit (median and 90th
// percentile of `rounds`, drawn and cursor behind it), the bytes of the worked example, and the
// paste of `paste_size` bytes and Enter to the end of the run.
struct CostRounds {
  int start_runs = 5;
  int echo_rounds = 50;
  std::size_t paste_size = 64 * 1024;
  std::chrono::seconds paste_limit{60};
};
void print_dialogue_costs(const DialogueProgram& ours, const DialogueProgram& plain,
                          const CostRounds& rounds);

// Prints the per-key counts of the two programs' traces, one line per
// figure the counter gives (named by `figures`) and per key.
void print_per_key_counts(const TracedProgram& ours, const TracedProgram& plain,
                          const TraceCounter& count, const std::vector<std::string>& figures,
                          int keys, std::chrono::milliseconds pause);

// The middle value and the 90th percentile of `values` (0 when empty).
double median_of(std::vector<double> values);
double p90_of(std::vector<double> values);

}  // namespace testing_support
