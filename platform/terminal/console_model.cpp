/*
 * Joins a screen buffer and an event queue to a renderer and an input source, either of which may
 * be absent. Events go from the source through pump_input into the queue and leave by take_events,
 * which neither refills nor waits, so a caller pumps first.
 */
#include "platform/terminal/console_model.h"

namespace platform {

ConsoleModel::ConsoleModel(Coord size, Coord cursor, std::uint16_t attributes)
    : screen_(size, attributes) {
  screen_.set_cursor(cursor);
}

void ConsoleModel::present() {
  if (renderer_) renderer_->present(screen_);
}

void ConsoleModel::present_before_input() {
  if (renderer_) renderer_->present_before_input(screen_);
}

void ConsoleModel::pump_input() {
  // Refilled only when empty: a refill then reads a whole queue's worth at
  // once instead of a byte for every event taken.
  if (input_ && events_.empty()) input_->pump(events_);
}

namespace {

// Only the press counts: a release of Enter is handed over like any other event.
bool is_enter(const InputEvent& event) {
  return event.event_type == kKeyEventType && event.key.key_down && event.key.character == u'\r';
}

}  // namespace

std::uint32_t ConsoleModel::take_events(InputEvent* out, std::uint32_t capacity) {
  std::uint32_t count = 0;
  if (lines_shown_by_device_ && !events_.empty() && renderer_) {
    if (is_enter(events_.front())) {
      renderer_->typed_line_ended(screen_);
      if (capacity > 0) {
        out[count++] = events_.front();
        events_.pop_front();
      }
      return count;
    }
    renderer_->typed_line_taken();
    // With a, b, Enter queued and capacity 8, this call returns 2 and the next returns the Enter
    // alone.
    while (count < capacity && !events_.empty() && !is_enter(events_.front())) {
      out[count++] = events_.front();
      events_.pop_front();
    }
    return count;
  }
  while (count < capacity && !events_.empty()) {
    out[count++] = events_.front();
    events_.pop_front();
  }
  return count;
}

bool ConsoleModel::wait_input() {
  return input_ && input_->wait();
}

}  // namespace platform
