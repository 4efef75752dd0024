// At start-up the terminal's answer to the cursor query comes in among
// whatever is typed meanwhile, in reads cut anywhere. Whatever the bytes,
// the wait ends, loses no byte (what came before the answer, the answer and
// what came after it are the input again), and an answer names the cell its
// digits say, inside the console's coordinates: never a crash, a read past
// the bytes or a cell that wrapped around.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/terminal/cursor_query.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

// The number at the start of `digits`, in 64 bits, and where it ends.
std::uint64_t leading_number(std::string_view digits, std::size_t& end) {
  std::uint64_t value = 0;
  end = 0;
  while (end < digits.size() && digits[end] >= '0' && digits[end] <= '9' && value < 1u << 20)
    value = value * 10 + static_cast<std::uint64_t>(digits[end++] - '0');
  return value;
}

// The answer as it stands in the input: ESC [ row ; column R.
void check_report(std::string_view report, platform::Coord position) {
  check(report.size() >= 6 && report.substr(0, 2) == "\x1b[" && report.back() == 'R',
        "an answer of another form");
  std::size_t row_end = 0;
  const std::uint64_t row = leading_number(report.substr(2), row_end);
  check(2 + row_end + 1 < report.size() && report[2 + row_end] == ';', "an answer of another form");
  std::size_t column_end = 0;
  const std::uint64_t column = leading_number(report.substr(2 + row_end + 1), column_end);
  check(2 + row_end + 1 + column_end + 1 == report.size(), "an answer of another form");
  check(position.x >= 0 && position.y >= 0, "a cell that wrapped around");
  check(static_cast<std::uint64_t>(position.y) + 1 == row &&
            static_cast<std::uint64_t>(position.x) + 1 == column,
        "a cell other than the answer names");
}

// Raw bytes seldom spell a whole answer, so one is also made of the first
// bytes: a row and a column of up to five digits, among typed bytes.
void check_made_answer(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return;
  const unsigned row = (data[0] | data[1] << 8 | (data[2] & 1u) << 16) % 100000;
  const unsigned column = (data[3] | data[4] << 8 | (data[2] & 2u) << 15) % 100000;
  const std::string typed(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::string report = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
  const std::string bytes = typed + report + typed;
  const platform::CursorReportScan scan = platform::find_cursor_report(bytes);
  if (scan.result != platform::CursorReportScan::kFound) return;
  check(scan.begin < scan.end && scan.end <= bytes.size(), "an answer outside the bytes");
  check_report(std::string_view(bytes).substr(scan.begin, scan.end - scan.begin), scan.position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes are written to a pipe at once; a pipe holds this much.
  if (size == 0 || size > 4096) return 0;
  check_made_answer(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  int fds[2];
  check(::pipe2(fds, O_CLOEXEC) == 0, "no pipe");
  check(::write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()),
        "the pipe took less");
  // The first byte says whether the terminal stays silent after the bytes
  // (the wait runs out) or goes away (the input ends).
  const bool stays = data[0] & 1;
  if (!stays) ::close(fds[1]);
  const platform::CursorAnswer answer =
      platform::await_cursor_answer(fds[0], std::chrono::steady_clock::now(), stays ? 1 : 1000);
  // A wait that ran out leaves the bytes it did not read where they were.
  if (stays) ::close(fds[1]);
  std::string unread;
  char bytes[4096];
  for (ssize_t n; (n = ::read(fds[0], bytes, sizeof bytes)) > 0;)
    unread.append(bytes, static_cast<std::size_t>(n));
  ::close(fds[0]);

  check(unread.size() <= input.size() && input.substr(input.size() - unread.size()) == unread,
        "bytes read that the input does not end with");
  const std::string_view read = input.substr(0, input.size() - unread.size());
  if (!answer.position) {
    check(answer.after.empty(), "bytes after no answer");
    check(answer.before == read, "bytes lost without an answer");
    return 0;
  }
  check(answer.before.size() + answer.after.size() <= read.size() &&
            read.substr(0, answer.before.size()) == answer.before &&
            read.substr(read.size() - answer.after.size()) == answer.after,
        "bytes lost around the answer");
  const std::size_t report_size = read.size() - answer.before.size() - answer.after.size();
  check_report(read.substr(answer.before.size(), report_size), *answer.position);
  return 0;
}
