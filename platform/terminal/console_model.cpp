#include "platform/terminal/console_model.h"

namespace platform {

ConsoleModel::ConsoleModel(Coord size, Coord cursor, std::uint16_t attributes)
    : screen_(size, attributes) {
  screen_.set_cursor(cursor);
}

void ConsoleModel::present() {
  if (renderer_) renderer_->present(screen_);
}

void ConsoleModel::pump_input() {
  // Refilled only when empty: a refill then reads a whole queue's worth at
  // once instead of a byte for every event taken.
  if (input_ && events_.empty()) input_->pump(events_);
}

bool ConsoleModel::wait_input() {
  return input_ && input_->wait();
}

}  // namespace platform
