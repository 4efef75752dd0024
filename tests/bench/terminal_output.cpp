// What the terminal backend sends for a sample dialogue, beside the bytes of
// the dialogue's text, and how long the program takes to show its first
// prompt. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds kTimeout{10000};

void sample_dialogue() {
  const std::string count_file = "/tmp/bench_terminal_output_text_bytes";
  PtyOptions options;
  options.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_sample_dialogue";
  options.args = {count_file};
  PtySession s(options);

  auto answer = [&](const std::string& prompt, const std::string& typed) {
    if (!s.wait_for_text(prompt, kTimeout)) std::printf("  (no prompt \"%s\")\n", prompt.c_str());
    for (char c : typed) s.send(std::string(1, c));  // one key at a time, each echoed
    s.send("\r");
  };
  answer("stolbcov - ", "3");
  const char* values[] = {"1", "2.5", "-3", "4", "5e1", "6", "7", "8.25", "9"};
  int k = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      answer("A[" + std::to_string(i) + "," + std::to_string(j) + "] = ", values[k++]);
  answer("Summa nizhnego", "");
  if (!s.wait_exit(kTimeout)) std::printf("  (the dialogue did not end)\n");

  std::size_t text_bytes = 0;
  std::ifstream(count_file) >> text_bytes;
  std::remove(count_file.c_str());
  const std::size_t tty_bytes = s.output().size();
  std::printf("sample dialogue (80x25, two cleared windows, 11 prompts, 11 typed lines):\n");
  std::printf("  text of the dialogue:   %6zu bytes\n", text_bytes);
  std::printf("  written to the tty:     %6zu bytes (%.2f x the text)\n", tty_bytes,
              text_bytes ? static_cast<double>(tty_bytes) / static_cast<double>(text_bytes) : 0.0);
}

void start_up(const char* label, bool answer_queries, int runs) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    PtyOptions options;
    options.program = SECTORSUM_EXE;
    options.answer_queries = answer_queries;
    PtySession s(options);
    if (!s.wait_for_text("Vvedite", kTimeout)) continue;
    times.push_back(Ms(PtySession::Clock::now() - s.started_at()).count());
  }
  if (times.empty()) {
    std::printf("start-up to the first prompt, %s: no prompt seen\n", label);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "start-up to the first prompt, %s (%zu runs): min %.2f ms, median %.2f ms, "
      "max %.2f ms\n",
      label, times.size(), times.front(), times[times.size() / 2], times.back());
}

}  // namespace

int main() {
  sample_dialogue();
  start_up("terminal answering the cursor query", true, 20);
  start_up("terminal not answering", false, 3);
  return 0;
}
