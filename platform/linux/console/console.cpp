#include "platform/linux/console/console.h"

namespace platform {

Console::Console(Coord size, Coord cursor, std::uint16_t attributes) : screen_(size, attributes) {
  screen_.set_cursor(cursor);
}

void Console::present() {
  if (renderer_) renderer_->present(screen_);
}

void Console::pump_input() {
  if (input_) input_->pump(events_);
}

bool Console::wait_input() {
  return input_ && input_->wait();
}

}  // namespace platform
