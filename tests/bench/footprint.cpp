// What sectorsum costs in memory and start-up, beside a plain C program of the
// same dialogue (tests/bench/fixtures/plain_dialogue.c: stdio, the tty in raw
// mode, a blocking read) measured in the same run: the peak resident memory
// of the order-3 dialogue typed at a terminal, the peak with the dialogue
// piped in and with 100 MB piped in, and the time to the first prompt.
// Prints figures; asserts nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/private_runtime_directory.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds kTimeout{10000};
constexpr std::size_t kLargeInput = 100'000'000;

const std::string kPrograms = SECTORSUM_TEST_PROGRAMS;
// Reports the peak resident memory of the program it runs (see the fixture).
const std::string kPeakMemory = kPrograms + "/peak_memory";

struct Program {
  const char* name;
  std::string path;
};

// The answers of the dialogue: the order, the nine elements, the final Enter.
const std::vector<std::string>& dialogue_lines() {
  static const std::vector<std::string> lines = {"3", "1", "2", "3", "4", "5",
                                                 "6", "7", "8", "9", ""};
  return lines;
}

// The runner's figure on its descriptor 3, or -1.
long figure_of(const std::string& report) {
  return report.empty() ? -1 : std::strtol(report.c_str(), nullptr, 10);
}

// The order-3 dialogue typed at a terminal, one key at a time as a person
// types; the peak resident memory in KiB, or -1 when the dialogue failed.
long typed_dialogue_peak_kib(const Program& p) {
  PtyOptions options;
  options.program = kPeakMemory;
  options.args = {p.path};
  options.side_channel = true;
  PtySession s(options);
  if (!s.wait_for_prompt("stolbcov - ", kTimeout)) return -1;
  const auto& lines = dialogue_lines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k >= 1 && k <= 9) {
      const int i = static_cast<int>(k - 1) / 3 + 1;
      const int j = static_cast<int>(k - 1) % 3 + 1;
      if (!s.wait_for_prompt("A[" + std::to_string(i) + ", " + std::to_string(j) + "] = ? ",
                             kTimeout))
        return -1;
    }
    if (k == 10 && !s.wait_for_text("diagonalej", kTimeout)) return -1;
    for (char c : lines[k]) s.send(std::string(1, c));
    s.send("\r");
  }
  if (!s.wait_exit(kTimeout) || s.exit_code() != 0) return -1;
  return figure_of(s.side_output());
}

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return;  // the program has gone (SIGPIPE is ignored)
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// `input` (then `sevens` bytes of the digit 7) piped into the program, its
// output to /dev/null; the peak resident memory in KiB, or -1.
long piped_peak_kib(const Program& p, const std::string& input, std::size_t sevens) {
  int in[2];
  int report[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    dup2(report[1], 3);
    execl(kPeakMemory.c_str(), kPeakMemory.c_str(), p.path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(report[1]);
  write_all(in[1], input.data(), input.size());
  const std::string chunk(1 << 16, '7');
  for (std::size_t left = sevens; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    write_all(in[1], chunk.data(), n);
    left -= n;
  }
  close(in[1]);
  std::string figure;
  char buf[64];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;)
    figure.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  waitpid(pid, nullptr, 0);
  return figure_of(figure);
}

// The time from the start of the program until its first prompt stands on the
// terminal, in ms, or -1.
double start_up_ms(const Program& p) {
  PtyOptions options;
  options.program = p.path;
  PtySession s(options);
  if (!s.wait_for_prompt("stolbcov - ", kTimeout)) return -1;
  return Ms(PtySession::Clock::now() - s.started_at()).count();
}

struct Figures {
  std::vector<double> values;
  int failed = 0;
  void add(double v) {
    if (v < 0)
      ++failed;
    else
      values.push_back(v);
  }
  double median() {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
  }
};

// Runs `measure` `runs` times on each program, in turns, so that both meet
// the same load of the machine.
template <typename Measure>
void compare(const char* what, const char* unit, const char* format, const Program& ours,
             const Program& plain, int runs, Measure measure) {
  Figures a;
  Figures b;
  for (int k = 0; k < runs; ++k) {
    a.add(measure(ours));
    b.add(measure(plain));
  }
  if (a.values.empty() || b.values.empty()) {
    std::printf("  %-44s no figure (%d + %d runs failed)\n", what, a.failed, b.failed);
    return;
  }
  const double ma = a.median();
  const double mb = b.median();
  char sa[32];
  char sb[32];
  std::snprintf(sa, sizeof sa, format, ma);
  std::snprintf(sb, sizeof sb, format, mb);
  std::printf("  %-44s %s %8s %s   %s %8s %s   ratio %.2f   (median of %d%s)\n", what, ours.name,
              sa, unit, plain.name, sb, unit, ma / mb, runs,
              a.failed + b.failed ? ", some runs failed" : "");
}

}  // namespace

int main() {
  // The runs offer their screens to no host of the user's.
  testing_support::private_runtime_directory();
  std::signal(SIGPIPE, SIG_IGN);
  const Program ours{"sectorsum", SECTORSUM_EXE};
  const Program plain{"plain C", kPrograms + "/plain_dialogue"};
  std::printf("footprint: sectorsum beside a plain C program of the same dialogue\n");

  std::string piped_dialogue;
  for (const std::string& line : dialogue_lines()) piped_dialogue += line + "\n";

  compare("peak resident memory, order-3 dialogue", "KiB", "%.0f", ours, plain, 15,
          typed_dialogue_peak_kib);
  compare("peak resident memory, dialogue piped in", "KiB", "%.0f", ours, plain, 7,
          [&](const Program& p) { return piped_peak_kib(p, piped_dialogue, 0); });
  compare("peak resident memory, 100 MB piped in", "KiB", "%.0f", ours, plain, 3,
          [](const Program& p) { return piped_peak_kib(p, {}, kLargeInput); });
  // Single starts spread by a tenth of a millisecond and more on a shared
  // machine: the median of many keeps the ratio steady to a few hundredths.
  compare("start-up to the first prompt", "ms", "%.2f", ours, plain, 151, start_up_ms);
  return 0;
}
