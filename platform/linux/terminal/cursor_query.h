// Where the terminal's cursor stands at start-up: the terminal is asked with
// ESC [ 6 n and answers ESC [ row ; column R on its input, among whatever keys
// are typed meanwhile. Those keys are kept for the key decoder.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_types.h"
#include "platform/terminal/cursor_report.h"

namespace platform {

struct CursorAnswer {
  std::optional<Coord> position;  // 0-based; empty when no answer came in time
  // Everything else that arrived, in order: before the answer (all of it when
  // none came), and after it.
  std::string before;
  std::string after;
};

// Writes `before` and the query to `out_fd` in one write; returns when it
// went out. The answer is read by await_cursor_answer(), so that the caller
// can go on with other work while the terminal answers.
std::chrono::steady_clock::time_point send_cursor_query(int out_fd, std::string_view before);

// Reads `in_fd` (a terminal in raw mode) until the answer comes or
// `timeout_ms` have passed since the query was `sent`.
CursorAnswer await_cursor_answer(int in_fd, std::chrono::steady_clock::time_point sent,
                                 int timeout_ms);

}  // namespace platform
