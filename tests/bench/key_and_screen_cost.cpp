// What a key and a screen cost sectorsum on a terminal, next to the plain C
// program of the same dialogue (fixtures/plain_dialogue.c): the system calls
// per typed digit and per Backspace (from strace), the echo of a digit, the
// bytes the terminal gets for the worked example, and a 64 KiB paste with
// Enter to the end of the run. Prints figures, asserts nothing.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bench_figure.h"
#include "tests/support/dialogue_cost.h"
#include "tests/support/private_runtime_directory.h"

namespace {

using testing_support::DialogueProgram;
using namespace std::chrono_literals;

const std::string kPlain = SECTORSUM_TEST_PROGRAMS "/plain_dialogue";

DialogueProgram program(const std::string& name, const std::string& path) {
  return {name, {.program = path}};
}

// The program under strace, which writes one line per system call (and one
// per signal delivered, and one for the exit, which are not counted).
testing_support::TracedProgram traced(const std::string& path) {
  return [path](const std::string& trace) {
    return DialogueProgram{"traced",
                           {.program = SECTORSUM_STRACE, .args = {"-qq", "-o", trace, "--", path}}};
  };
}

std::vector<double> system_calls(const std::string& trace) {
  std::ifstream file(trace);
  double calls = 0;
  for (std::string line; std::getline(file, line);)
    if (!line.starts_with("---") && !line.starts_with("+++")) ++calls;
  return {calls};
}

}  // namespace

int main() {
  // The programs it starts offer their screens to no host of the user.
  testing_support::private_runtime_directory();
  std::printf("a key and a screen on a terminal: sectorsum vs the plain C program\n");
  const DialogueProgram ours = program("sectorsum", SECTORSUM_EXE);
  const DialogueProgram plain = program("plain", kPlain);
  if (std::string_view(SECTORSUM_STRACE).ends_with("strace"))
    testing_support::print_per_key_counts(traced(SECTORSUM_EXE), traced(kPlain), system_calls,
                                          {"syscalls"}, 20, 30ms);
  else
    std::printf("  no strace: no system calls counted\n");
  testing_support::print_dialogue_costs(ours, plain, {.echo_rounds = 200});
  return 0;
}
