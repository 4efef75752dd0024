// What the final-screen hand-off by window messages costs the end of a run of
// the Windows program under Wine: from the Enter that ends the worked example
// to the exit of the run, with no host, with a sectorsum-host.exe that claims
// nothing, and with one that takes every screen. The runs and hosts go in the
// hand-off tests' own prefix, whose server this starts and ends. Prints
// figures, asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/bench_figure.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/handoff_screens.h"
#include "tests/support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::print_figure;

constexpr int kRounds = 9;

testing_support::Figure ms(double value) {
  return {value, "ms", 2};
}

// The worked example's runs one after the other: each run's time from its
// last key to its exit, in ms (none for a run that did not get that far).
std::vector<double> key_to_exit() {
  std::vector<double> waited;
  for (int k = 0; k < kRounds; ++k) {
    auto s = testing_support::start_exercise();
    if (!testing_support::type_matrix(*s, "3", 3, testing_support::worked_example_elements()) ||
        !s->wait_for_text("diagonalej  ="))
      continue;
    const auto enter = Clock::now();
    s->send("\r");
    if (!s->wait_exit(std::chrono::seconds(20))) continue;
    waited.push_back(std::chrono::duration<double, std::milli>(Clock::now() - enter).count());
  }
  std::sort(waited.begin(), waited.end());
  return waited;
}

bool windows_tool(const char* what) {
  const std::string command = std::string("'" SECTORSUM_WINDOWS_TOOL "' ") + what +
                              " '" SECTORSUM_WINE_PREFIX "' </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
  if (!windows_tool("prefix") || !windows_tool("start")) {
    std::printf("handoff under Wine: no Wine prefix\n");
    return 0;
  }
  std::printf(
      "handoff under Wine: the worked example's Enter to the run's exit (median of %d runs)\n",
      kRounds);
  const std::vector<double> alone = key_to_exit();
  if (alone.empty()) {
    std::printf("  the runs did not end\n");
    windows_tool("stop");
    return 0;
  }
  const double alone_ms = alone[alone.size() / 2];
  print_figure("no host, median", ms(alone_ms), ms(alone.back()), "the slowest");

  for (const char* claim : {"none", "first"}) {
    testing_support::ScratchDirectory out;
    auto host = testing_support::start_host({"--claim", claim, "--out", out.path(), "--count",
                                             std::to_string(kRounds), "--timeout", "120"});
    if (!host->wait_for_line("listening ")) {
      std::printf("  the host did not start\n");
      continue;
    }
    const std::vector<double> waited = key_to_exit();
    host.reset();  // ends it
    if (waited.empty()) continue;
    const std::string name = std::string("a host claiming ") + claim + ", ";
    print_figure(name + "median", ms(waited[waited.size() / 2]), ms(alone_ms), "no host");
    print_figure(name + "screens saved",
                 {static_cast<double>(testing_support::saved_screens(out.path())), "screens"},
                 {static_cast<double>(waited.size()), "runs"}, "that ended");
  }
  windows_tool("stop");
}
