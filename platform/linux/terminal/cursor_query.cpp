#include "platform/linux/terminal/cursor_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/linux/process/write_all.h"

namespace platform {
namespace {

// Rows and columns of a terminal fit in 5 digits; longer is not a report.
constexpr int kMaxDigits = 5;
// The last row or column, 1-based, that a console coordinate holds: a larger
// number would wrap round to some other cell.
constexpr int kMaxCoordinate = std::numeric_limits<std::int16_t>::max() + 1;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Matches ESC [ digits ; digits R at `at`: kFound with its end and numbers,
// kPartial when the bytes run out inside it, kNone when it is something else.
CursorReportScan::Result match_at(std::string_view bytes, std::size_t at, std::size_t& end,
                                  int& row, int& column) {
  std::size_t k = at + 1;
  if (k == bytes.size()) return CursorReportScan::kPartial;
  if (bytes[k++] != '[') return CursorReportScan::kNone;
  int* number = &row;
  for (int field = 0; field < 2; ++field) {
    *number = 0;
    int digits = 0;
    while (k < bytes.size() && is_digit(bytes[k])) {
      if (++digits > kMaxDigits) return CursorReportScan::kNone;
      *number = *number * 10 + (bytes[k++] - '0');
    }
    if (k == bytes.size()) return CursorReportScan::kPartial;
    if (digits == 0 || bytes[k++] != (field == 0 ? ';' : 'R')) return CursorReportScan::kNone;
    number = &column;
  }
  end = k;
  return CursorReportScan::kFound;
}

}  // namespace

CursorReportScan find_cursor_report(std::string_view bytes) {
  CursorReportScan scan;
  for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    std::size_t end = 0;
    int row = 0;
    int column = 0;
    const CursorReportScan::Result r = match_at(bytes, at, end, row, column);
    if (r == CursorReportScan::kFound && row > 0 && column > 0 && row <= kMaxCoordinate &&
        column <= kMaxCoordinate) {
      scan.result = CursorReportScan::kFound;
      scan.begin = at;
      scan.end = end;
      scan.position =
          Coord{static_cast<std::int16_t>(column - 1), static_cast<std::int16_t>(row - 1)};
      return scan;
    }
    if (r == CursorReportScan::kPartial) scan.result = CursorReportScan::kPartial;
  }
  return scan;
}

std::chrono::steady_clock::time_point send_cursor_query(int out_fd, std::string_view before) {
  std::string request(before);
  request += kCursorPositionQuery;
  write_all(out_fd, request.data(), request.size());
  return std::chrono::steady_clock::now();
}

CursorAnswer await_cursor_answer(int in_fd, std::chrono::steady_clock::time_point sent,
                                 int timeout_ms) {
  CursorAnswer answer;
  const auto deadline = sent + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const CursorReportScan scan = find_cursor_report(answer.before);
    if (scan.result == CursorReportScan::kFound) {
      answer.position = scan.position;
      answer.after = answer.before.substr(scan.end);
      answer.before.resize(scan.begin);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return answer;
    pollfd p{in_fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return answer;
    char bytes[256];
    const ssize_t n = ::read(in_fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer;
    answer.before.append(bytes, static_cast<std::size_t>(n));
  }
}

}  // namespace platform
