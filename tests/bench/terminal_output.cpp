// What the terminal backend sends for a dialogue, beside the bytes of the
// dialogue's text, and how long the program takes to show its first prompt.
// Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bench_figure.h"
#include "tests/support/pty_session.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using Ms = std::chrono::duration<double, std::milli>;
using testing_support::Figure;
using testing_support::print_figure;

constexpr std::chrono::milliseconds kTimeout{10000};

Figure bytes(std::size_t count) {
  return {static_cast<double>(count), "bytes", 0};
}

void report_bytes(const char* label, std::size_t text_bytes, std::size_t tty_bytes) {
  std::printf("%s\n", label);
  print_figure("written to the tty", bytes(tty_bytes), bytes(text_bytes), "of its text");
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
  print_figure("one typed key echoed", bytes(echo_bytes), bytes(1), "typed");
}

// The median time from the start of sectorsum to its first prompt, and the
// slowest beside the fastest.
double start_up(const char* label, bool answer_queries, int runs, double against_ms,
                const char* against_name) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    PtyOptions options;
    options.program = SECTORSUM_EXE;
    options.answer_queries = answer_queries;
    PtySession s(options);
    if (!s.wait_for_prompt("stolbcov - ", kTimeout)) continue;
    times.push_back(Ms(PtySession::Clock::now() - s.started_at()).count());
  }
  std::printf("start-up to the first prompt, %s (%zu runs)\n", label, times.size());
  if (times.empty()) {
    std::printf("  no prompt seen\n");
    return 0;
  }
  std::sort(times.begin(), times.end());
  const auto ms = [](double value) { return Figure{value, "ms", 2}; };
  const double median = times[times.size() / 2];
  print_figure("median", ms(median), ms(against_ms), against_name);
  print_figure("slowest", ms(times.back()), ms(times.front()), "the fastest");
  return median;
}

}  // namespace

int main() {
  sample_dialogue();
  sectorsum_dialogue();
  // A terminal that does not answer the cursor query costs the program its
  // wait for the answer (200 ms in platform/linux/terminal/terminal_console.cpp).
  const double answering =
      start_up("terminal answering the cursor query", true, 20, 200, "no-answer wait");
  start_up("terminal not answering", false, 3, answering, "answering");
  return 0;
}
