/*
 * Drives programs through the exercise's dialogue on a pseudo-terminal and turns what it sees into
 * times, byte counts and counts per key. The measurements start from a fresh session standing at
 * the order prompt, and type on only when the screen or the cursor shows that the program has
 * answered. A run that does not get through gives an empty or shortened result instead of an
 * error. The printing functions at the end run the measurements for two programs and check for
 * such gaps before they take a median or a ratio.
 */
#include "tests/support/dialogue_cost.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/support/bench_figure.h"
#include "tests/support/exercise_dialogue.h"
#include "tests/support/scratch_directory.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kBackspace = "\x7f";
// The prompt of the final screen, and the end of it.
constexpr std::string_view kResultLine = "diagonalej  =";

double us_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One digit typed at `at` and taken back: its times into `times`. False when
// its echo did not come.
bool echo_round(PtySession& s, ScreenPos at, char digit, EchoTimes& times) {
  // A round is added to both vectors or to neither, so they keep the same length. The time spent
  // on taking the digit back is in neither figure.
  const std::string typed(1, digit);
  const auto start = Clock::now();
  s.send(typed);
  std::optional<double> drawn;
  // The condition is checked repeatedly: the first check that finds the digit in its cell fixes
  // the drawn time, and the wait then goes on until the cursor stands one column further. The
  // cursor time is therefore never less than the drawn time.
  const bool shown = s.wait_until([&] {
    if (!drawn && s.screen().cell_text(at.row, at.col) == typed) drawn = us_since(start);
    return drawn && s.cursor() == ScreenPos{at.row, at.col + 1};
  });
  if (!shown) return false;
  times.drawn_us.push_back(*drawn);
  times.cursor_us.push_back(us_since(start));
  s.send(kBackspace);
  // The next round starts from the same cell, so the cursor has to be back before this one counts
  // as finished.
  if (!s.wait_until([&] { return s.cursor() == at; })) return false;
  std::this_thread::sleep_for(2ms);
  return true;
}

// Enter on the order line, then Enter again at the final screen of order 0.
bool finish_with_order_zero(PtySession& s) {
  // No order is typed here: the caller must have left nothing but zeros on the line, which read as
  // order 0.
  s.send("\r");
  if (!s.wait_for_text(kResultLine)) return false;
  s.send("\r");
  return s.wait_exit();
}

}  // namespace

std::unique_ptr<PtySession> start_at_order_prompt(const DialogueProgram& program) {
  // The options are copied, so the size and the locale set here do not reach the caller's program
  // description.
  PtyOptions options = program.options;
  options.rows = kExerciseRows;
  options.cols = kExerciseCols;
  options.env.push_back("LC_ALL=C");
  auto s = std::make_unique<PtySession>(options);
  if (program.under_wine && !s->wait_for_raw_mode()) return nullptr;
  if (!s->wait_for_prompt(kOrderPrompt)) return nullptr;
  return s;
}

bool type_one_by_one(PtySession& s, const std::vector<std::string>& keys,
                     std::chrono::milliseconds pause) {
  for (const std::string& key : keys) {
    const ScreenPos before = s.cursor();
    s.send(key);
    // Any move counts, so the same test serves a digit, which moves the cursor right, and
    // Backspace, which moves it left. A key that leaves the cursor in place ends as a failure.
    if (!s.wait_until([&] { return !(s.cursor() == before); })) return false;
    s.settle(pause);
  }
  return true;
}

std::pair<EchoTimes, EchoTimes> echo_times(const DialogueProgram& first,
                                           const DialogueProgram& second, int rounds) {
  std::pair<EchoTimes, EchoTimes> times;
  auto a = start_at_order_prompt(first);
  auto b = start_at_order_prompt(second);
  if (!a || !b) return times;
  const ScreenPos a_at = a->cursor();
  const ScreenPos b_at = b->cursor();
  for (int k = 0; k < rounds; ++k) {
    // The digits run from '1' to '9' and start again at k = 9, so neighbouring rounds differ. A
    // cell that still showed the digit of the round before could not pass for the new echo.
    const char digit = static_cast<char>('1' + k % 9);
    // The first failure ends the rounds, and those measured so far are kept. If the second program
    // fails, the first one has one sample more.
    if (!echo_round(*a, a_at, digit, times.first) || !echo_round(*b, b_at, digit, times.second))
      break;
  }
  return times;
}

std::optional<std::size_t> dialogue_bytes(const DialogueProgram& program) {
  auto s = start_at_order_prompt(program);
  if (!s || !type_matrix(*s, "3", 3, worked_example_elements()) || !s->wait_for_text(kResultLine))
    return std::nullopt;
  s->send("\r");
  if (!s->wait_exit()) return std::nullopt;
  // The bytes are counted after the output has gone quiet, so that those arriving late are
  // included.
  s->settle();
  return s->output().size();
}

std::optional<double> paste_to_end_ms(const DialogueProgram& program, std::size_t size,
                                      std::chrono::seconds limit) {
  auto s = start_at_order_prompt(program);
  if (!s) return std::nullopt;
  // The last piece is cut to what remains: a size of 2500 goes out as 1024, 1024 and 452 zeros.
  const std::string chunk(1024, '0');
  const auto start = Clock::now();
  // In pieces, reading the screen between them, so that the program's own
  // writes never wait for this side.
  for (std::size_t sent = 0; sent < size; sent += chunk.size())
    s->send(std::string_view(chunk).substr(0, std::min(chunk.size(), size - sent)));
  s->send("\r");
  // One deadline, counted from the first byte, covers both waits: with a limit of 60 s, a final
  // screen that comes after 40 s leaves 20 s for the exit.
  const auto deadline = start + limit;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  };
  if (!s->wait_for_text(kResultLine, left())) return std::nullopt;
  s->send("\r");
  if (!s->wait_exit(left())) return std::nullopt;
  return us_since(start) / 1000.0;
}

// Start-up, the first digit and the ending are in all three runs and cancel out in the
// differences. With 20 keys and counts of 100, 300 and 500, a digit costs (300 - 100) / 20 = 10.
// The third run has as many digits as the second, so its surplus belongs to the Backspaces: (500 -
// 300) / 20 = 10. `keys` must be above zero, as it divides.
PerKeyCounts per_key_counts(const TracedProgram& traced, const TraceCounter& count, int keys,
                            std::chrono::milliseconds pause) {
  std::vector<std::string> digits(static_cast<std::size_t>(keys), "0");
  std::vector<std::string> taken_back;
  for (int k = 0; k < keys; ++k) {
    taken_back.push_back("0");
    taken_back.push_back(std::string(kBackspace));
  }
  const std::vector<std::string> runs[] = {{}, digits, taken_back};
  std::vector<std::vector<double>> counted;
  for (const std::vector<std::string>& typed : runs) {
    ScratchDirectory scratch;
    const std::string trace = scratch / "trace";
    {
      // The session ends with this inner block, before the trace is counted, while the scratch
      // directory that holds the trace lives on until after the count.
      auto s = start_at_order_prompt(traced(trace));
      // The "0" typed first stays on the line even when all later digits are taken back, so each
      // run can end with order 0.
      if (!s || !type_one_by_one(*s, {"0"}, pause) || !type_one_by_one(*s, typed, pause) ||
          !finish_with_order_zero(*s))
        return {};
    }
    counted.push_back(count(trace));
  }
  PerKeyCounts per_key;
  // The first run sets the number of figures, so the counter has to give at least as many for the
  // other two.
  for (std::size_t k = 0; k < counted[0].size(); ++k) {
    per_key.per_digit.push_back((counted[1][k] - counted[0][k]) / keys);
    per_key.per_backspace.push_back((counted[2][k] - counted[1][k]) / keys);
  }
  return per_key;
}

// The time from the start until the order prompt stands waiting, in ms, of
// each of `runs` runs of each program in turn.
std::pair<std::vector<double>, std::vector<double>> start_up_ms(const DialogueProgram& first,
                                                                const DialogueProgram& second,
                                                                int runs) {
  std::pair<std::vector<double>, std::vector<double>> times;
  const auto one = [](const DialogueProgram& program, std::vector<double>& into) {
    auto s = start_at_order_prompt(program);
    // A start that fails adds no sample, so a vector can hold fewer than `runs` values.
    if (s) into.push_back(us_since(s->started_at()) / 1000.0);
  };
  for (int k = 0; k < runs; ++k) {
    one(first, times.first);
    one(second, times.second);
  }
  return times;
}

void print_dialogue_costs(const DialogueProgram& ours, const DialogueProgram& plain,
                          const CostRounds& rounds) {
  const auto us = [](double value) { return Figure{value, "us", 1}; };
  const auto [our_start, plain_start] = start_up_ms(ours, plain, rounds.start_runs);
  // Without a sample from both programs this line is left out.
  if (!our_start.empty() && !plain_start.empty())
    print_figure_and_ratio("start-up to the prompt, median", {median_of(our_start), "ms", 2},
                           {median_of(plain_start), "ms", 2}, plain.name);
  const auto [our_echo, plain_echo] = echo_times(ours, plain, rounds.echo_rounds);
  if (our_echo.cursor_us.empty() || plain_echo.cursor_us.empty()) {
    std::printf("  echo: %s\n", our_echo.cursor_us.empty() ? "no echo of ours" : "no plain echo");
  } else {
    print_figure_and_ratio("echo drawn, median", us(median_of(our_echo.drawn_us)),
                           us(median_of(plain_echo.drawn_us)), plain.name);
    print_figure_and_ratio("echo drawn, p90", us(p90_of(our_echo.drawn_us)),
                           us(p90_of(plain_echo.drawn_us)), plain.name);
    print_figure_and_ratio("cursor behind it, median", us(median_of(our_echo.cursor_us)),
                           us(median_of(plain_echo.cursor_us)), plain.name);
  }

  const auto our_bytes = dialogue_bytes(ours);
  const auto plain_bytes = dialogue_bytes(plain);
  if (our_bytes && plain_bytes)
    print_figure_and_ratio("bytes, order-3 dialogue", {static_cast<double>(*our_bytes), "bytes"},
                           {static_cast<double>(*plain_bytes), "bytes"}, plain.name);
  else
    std::printf("  bytes: a dialogue did not get through\n");

  // Whole KiB: the default of 65536 bytes is named "64 KiB".
  const std::string paste_name =
      "paste " + std::to_string(rounds.paste_size / 1024) + " KiB + Enter, to the end";
  const auto our_paste = paste_to_end_ms(ours, rounds.paste_size, rounds.paste_limit);
  const auto plain_paste = paste_to_end_ms(plain, rounds.paste_size, rounds.paste_limit);
  const auto limit_ms = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(rounds.paste_limit).count());
  if (our_paste && plain_paste) {
    print_figure_and_ratio(paste_name, {*our_paste, "ms", 0}, {*plain_paste, "ms", 0}, plain.name);
  } else {
    std::printf("  %s: %s had not ended after %.0f ms\n", paste_name.c_str(),
                our_paste ? plain.name.c_str() : ours.name.c_str(), limit_ms);
  }
}

void print_per_key_counts(const TracedProgram& ours, const TracedProgram& plain,
                          const TraceCounter& count, const std::vector<std::string>& figures,
                          int keys, std::chrono::milliseconds pause) {
  const PerKeyCounts our_counts = per_key_counts(ours, count, keys, pause);
  const PerKeyCounts plain_counts = per_key_counts(plain, count, keys, pause);
  // A failed run leaves its counts empty, and this check keeps the loop below from indexing past
  // them. The Backspace counts need no check of their own, since both vectors are filled together.
  if (our_counts.per_digit.size() < figures.size() ||
      plain_counts.per_digit.size() < figures.size()) {
    std::printf("  per key: a traced run did not get through\n");
    return;
  }
  for (std::size_t k = 0; k < figures.size(); ++k) {
    // The unit only refers to the string in `figures`, which outlives the printing.
    const auto figure = [&](double value) { return Figure{value, figures[k], 1}; };
    print_figure_and_ratio("a typed digit", figure(our_counts.per_digit[k]),
                           figure(plain_counts.per_digit[k]), "plain");
    print_figure_and_ratio("a Backspace", figure(our_counts.per_backspace[k]),
                           figure(plain_counts.per_backspace[k]), "plain");
  }
}

// Sorts its own copy, so the caller's order stays. An even number of values gives the upper of the
// middle two: index 2 of 4.
double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Takes a measured value without interpolating: of 50 sorted values the one at index 45, of 10 the
// one at index 9, which is the largest. The index stays below the size.
double p90_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() * 9 / 10];
}

}  // namespace testing_support
