// What the terminal backend sends for a dialogue, beside the bytes of the
// dialogue's text, and how long the program takes to show its first prompt.
// Prints figures; asserts nothing.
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

void report_bytes(const char* label, std::size_t text_bytes, std::size_t tty_bytes) {
  std::printf("%s\n", label);
  std::printf("  text of the dialogue:  %6zu bytes\n", text_bytes);
  std::printf("  written to the tty:    %6zu bytes (%.2f x the text, %+zd bytes)\n", tty_bytes,
              text_bytes ? static_cast<double>(tty_bytes) / static_cast<double>(text_bytes) : 0.0,
              static_cast<std::ptrdiff_t>(tty_bytes) - static_cast<std::ptrdiff_t>(text_bytes));
}

// Types a line one key at a time, as a person does, each key echoed on its own.
void type_line(PtySession& s, const std::string& line) {
  for (char c : line) s.send(std::string(1, c));
  s.send("\r");
}

// The dialogue of a test program that counts the bytes of its own text: what
// it writes, what it echoes, two for each line end.
void sample_dialogue() {
  const std::string count_file = "/tmp/bench_terminal_output_text_bytes";
  PtyOptions options;
  options.program = std::string(SECTORSUM_TEST_PROGRAMS) + "/tp_sample_dialogue";
  options.args = {count_file};
  PtySession s(options);
  s.wait_for_prompt("stolbcov - ", kTimeout);
  type_line(s, "3");
  const char* values[] = {"1", "2.5", "-3", "4", "5e1", "6", "7", "8.25", "9"};
  int k = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      s.wait_for_prompt("A[" + std::to_string(i) + "," + std::to_string(j) + "] = ", kTimeout);
      type_line(s, values[k++]);
    }
  s.wait_for_text("Summa nizhnego", kTimeout);
  s.send("\r");
  s.wait_exit(kTimeout);
  std::size_t text_bytes = 0;
  std::ifstream(count_file) >> text_bytes;
  std::remove(count_file.c_str());
  report_bytes("sample dialogue, 80x25: two cleared windows, 11 prompts and typed lines, 6 rows",
               text_bytes, s.output().size());
}

// The text a screen shows down to the cursor's row, a CR LF after each row.
std::size_t shown_text_bytes(const PtySession& s) {
  std::size_t bytes = 0;
  for (int y = 0; y <= s.cursor().row; ++y) bytes += s.row(y).size() + 2;
  return bytes;
}

// The program itself, order 3; its text is taken from what its two screens
// show (the entry screen before it is cleared, then the result screen).
void sectorsum_dialogue() {
  PtyOptions options;
  options.program = SECTORSUM_EXE;
  PtySession s(options);
  s.wait_for_prompt("stolbcov - ", kTimeout);
  const std::size_t before_key = s.output().size();
  s.send("3");
  s.wait_for_prompt("stolbcov - 3", kTimeout);
  const std::size_t echo_bytes = s.output().size() - before_key;
  s.send("\r");
  std::size_t text_bytes = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const std::string prompt = "A[" + std::to_string(i) + ", " + std::to_string(j) + "] = ? ";
      const std::string value = std::to_string(3 * (i - 1) + j);
      s.wait_for_prompt(prompt, kTimeout);
      for (char c : value) s.send(std::string(1, c));
      if (i == 3 && j == 3) {
        s.wait_for_prompt(prompt + value, kTimeout);
        text_bytes += shown_text_bytes(s);
      }
      s.send("\r");
    }
  s.wait_for_text("diagonalej", kTimeout);
  s.send("\r");
  s.wait_exit(kTimeout);
  text_bytes += shown_text_bytes(s);
  report_bytes("sectorsum, order 3, 80x25", text_bytes, s.output().size());
  std::printf("  one typed key echoed:  %6zu bytes\n", echo_bytes);
}

void start_up(const char* label, bool answer_queries, int runs) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    PtyOptions options;
    options.program = SECTORSUM_EXE;
    options.answer_queries = answer_queries;
    PtySession s(options);
    if (!s.wait_for_prompt("stolbcov - ", kTimeout)) continue;
    times.push_back(Ms(PtySession::Clock::now() - s.started_at()).count());
  }
  if (times.empty()) {
    std::printf("start-up to the first prompt, %s: no prompt seen\n", label);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "start-up to the first prompt, %s (%zu runs): min %.2f ms, median %.2f ms, max %.2f ms\n",
      label, times.size(), times.front(), times[times.size() / 2], times.back());
}

}  // namespace

int main() {
  sample_dialogue();
  sectorsum_dialogue();
  start_up("terminal answering the cursor query", true, 20);
  start_up("terminal not answering", false, 3);
  return 0;
}
