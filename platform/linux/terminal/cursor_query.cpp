/*
 * Asks the terminal for its cursor position and separates the report from other input read with
 * it. The time send_cursor_query() returns starts the timeout of await_cursor_answer().
 */
#include "platform/linux/terminal/cursor_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/process/write_all.h"

namespace platform {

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
    // The whole buffer is searched after each read, since a report may arrive in pieces, and
    // before the time check, so the last bytes read still count.
    const CursorReportScan scan = find_cursor_report(answer.before);
    if (scan.result == CursorReportScan::kFound) {
      answer.position = scan.position;
      answer.after = answer.before.substr(scan.end);
      // Cut only after the tail is copied: begin 2 and end 8 in nine bytes leave two before and
      // one after.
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
