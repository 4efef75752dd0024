#include "platform/terminal/console.h"

namespace platform {

Console::Console(Coord size, Coord cursor, std::uint16_t attributes) : screen_(size, attributes) {
  screen_.set_cursor(cursor);
}

void Console::present() {
  if (renderer_) renderer_->present(screen_);
}

void Console::pump_input() {
  // Refilled only when empty: a refill then reads a whole queue's worth at
  // once instead of a byte for every event taken.
  if (input_ && events_.empty()) input_->pump(events_);
}

bool Console::wait_input() {
  return input_ && input_->wait();
}

}  // namespace platform
