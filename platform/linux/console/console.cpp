#include "platform/linux/console/console.h"

namespace platform {

Console::Console(Coord size, Coord cursor, std::uint16_t attributes) : screen_(size, attributes) {
  screen_.set_cursor(cursor);
}

void Console::present() {
  if (renderer_) renderer_->present(screen_);
}

void Console::run_deferred() {
  if (deferred_ == nullptr) return;
  void (*task)() = deferred_;
  deferred_ = nullptr;
  task();
}

void Console::pump_input() {
  run_deferred();
  // Refilled only when empty: a refill then reads a whole queue's worth at
  // once instead of a byte for every event taken.
  if (input_ && events_.empty()) input_->pump(events_);
}

bool Console::wait_input() {
  run_deferred();
  return input_ && input_->wait();
}

}  // namespace platform
