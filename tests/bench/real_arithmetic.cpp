// What the software real arithmetic costs beside the x87's, on this x86-64
// machine: the program's own work with reals (a number read, a width-5
// display, the sums of order 10, from fixtures/real_cost.cpp built once with
// each back end), and the order-10 dialogue typed at a terminal from the
// order to the exit, with the peak resident memory of that run, for the
// program built with each. The software build is build/softreal beside this
// one (./check makes it first). Prints figures, asserts nothing.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bench_figure.h"
#include "tests/support/private_runtime_directory.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::Figure;
using testing_support::PtyOptions;
using testing_support::PtySession;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds kTimeout{20000};
const std::string kPrograms = SECTORSUM_TEST_PROGRAMS;
const std::string kSoftware = SECTORSUM_SOFTREAL_BUILD;

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::map<std::string, double> real_costs(const std::string& program) {
  std::map<std::string, double> costs;
  FILE* out = popen(program.c_str(), "r");
  if (out == nullptr) return costs;
  char name[64];
  double ns = 0;
  while (std::fscanf(out, "%63s %lf", name, &ns) == 2) costs[name] = ns;
  pclose(out);
  return costs;
}

struct DialogueRun {
  double ms = -1;
  long kib = -1;
};

// Order 10, each element typed behind its prompt, the final Enter; the time
// from the order's Enter to the exit, and the run's peak memory.
DialogueRun order_10_dialogue(const std::string& program) {
  PtyOptions options;
  options.program = kPrograms + "/peak_memory";
  options.args = {program};
  options.side_channel = true;
  PtySession s(options);
  DialogueRun run;
  if (!s.wait_for_prompt("stolbcov - ", kTimeout)) return run;
  const auto start = PtySession::Clock::now();
  s.send("10\r");
  for (int i = 1; i <= 10; ++i) {
    for (int j = 1; j <= 10; ++j) {
      if (!s.wait_for_prompt("A[" + std::to_string(i) + ", " + std::to_string(j) + "] = ? ",
                             kTimeout))
        return run;
      s.send(std::to_string(i * 10 + j) + ".25\r");
    }
  }
  if (!s.wait_for_text("diagonalej", kTimeout)) return run;
  s.send("\r");
  if (!s.wait_exit(kTimeout) || s.exit_code() != 0) return run;
  run.ms = Ms(PtySession::Clock::now() - start).count();
  run.kib = std::strtol(s.side_output().c_str(), nullptr, 10);
  return run;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testing_support::private_runtime_directory();
  std::printf("real arithmetic: the software back end beside the x87 one\n");
  const std::string software_costs = kSoftware + "/tests/real_cost";
  const std::string software_program = kSoftware + "/sectorsum";
  if (!exists(software_costs) || !exists(software_program)) {
    std::printf("  no figures: %s has no software build (./check makes it)\n", kSoftware.c_str());
    return 0;
  }
  const auto x87 = real_costs(kPrograms + "/real_cost");
  const auto software = real_costs(software_costs);
  const struct {
    const char* key;
    const char* name;
  } costs[] = {{"number_read", "a number read, median"},
               {"display", "a width-5 display, median"},
               {"sums", "the sums of order 10, median"}};
  for (const auto& c : costs) {
    if (!x87.contains(c.key) || !software.contains(c.key)) {
      std::printf("  %s: no figure\n", c.name);
      continue;
    }
    testing_support::print_figure_and_ratio(c.name, Figure{software.at(c.key), "ns", 1},
                                            Figure{x87.at(c.key), "ns", 1}, "x87");
  }

  // The two programs in turns, so that both meet the same load.
  std::vector<double> ms[2];
  std::vector<double> kib[2];
  const std::string programs[2] = {software_program, SECTORSUM_EXE};
  int failed = 0;
  for (int round = 0; round < 7; ++round) {
    for (int p = 0; p < 2; ++p) {
      const DialogueRun run = order_10_dialogue(programs[p]);
      if (run.ms < 0) {
        ++failed;
        continue;
      }
      ms[p].push_back(run.ms);
      kib[p].push_back(static_cast<double>(run.kib));
    }
  }
  if (ms[0].empty() || ms[1].empty()) {
    std::printf("  the order-10 dialogue: no figure (%d runs failed)\n", failed);
    return 0;
  }
  testing_support::print_figure_and_ratio("order-10 dialogue, order to exit",
                                          Figure{median(ms[0]), "ms", 1},
                                          Figure{median(ms[1]), "ms", 1}, "x87");
  testing_support::print_figure_and_ratio("peak resident memory, order 10",
                                          Figure{median(kib[0]), "KiB", 0},
                                          Figure{median(kib[1]), "KiB", 0}, "x87");
  if (failed > 0) std::printf("  (%d runs failed)\n", failed);
  return 0;
}
