// The process's console: one screen buffer, the queue of input events, and the
// backend behind them. A terminal backend renders the buffer onto a tty and
// fills the queue from the tty's bytes; the in-memory backend used by tests
// does neither. The console layer reaches all of this through console_api.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/console_types.h"
#include "platform/terminal/screen_buffer.h"

namespace platform {

// Mirrors the screen buffer onto a real device.
class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  // Brings the device up to date with `screen` in one write.
  virtual void present(ScreenBuffer& screen) = 0;
  // The same, just before the program waits for a key.
  virtual void present_before_input(ScreenBuffer& screen) { present(screen); }
  // Where the device shows typed lines itself (a terminal's own line
  // editing): the keys of a line are being handed to the program, whose echo
  // of them the device has shown already...
  virtual void typed_line_taken() {}
  // ...and the line's Enter: the device has shown the line and its end, up
  // to where the program's cursor stands now and the line end it is about to
  // echo.
  virtual void typed_line_ended(ScreenBuffer&) {}
};

// The most input events the console holds. The layer above takes one event at
// a time; whatever more has arrived stays in the kernel's buffer of the
// terminal or pipe until the queue is empty again, so a paste or a large piped
// file costs no memory here.
inline constexpr std::size_t kMaxQueuedEvents = 128;

// Where key events come from.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends events that have arrived, without blocking, until `queue` holds
  // kMaxQueuedEvents.
  virtual void pump(std::deque<InputEvent>& queue) = 0;
  // Blocks until pump() may have more to deliver (or a pending key sequence
  // times out). False when no input will ever come again.
  virtual bool wait() = 0;
};

class ConsoleModel {
 public:
  ConsoleModel(Coord size, Coord cursor, std::uint16_t attributes);

  ScreenBuffer& screen() { return screen_; }
  const ScreenBuffer& screen() const { return screen_; }
  std::deque<InputEvent>& events() { return events_; }
  CursorInfo& cursor_info() { return cursor_info_; }

  void set_renderer(std::unique_ptr<ScreenRenderer> renderer) { renderer_ = std::move(renderer); }
  void set_input(std::unique_ptr<InputSource> input) { input_ = std::move(input); }
  ScreenRenderer* renderer() { return renderer_.get(); }
  InputSource* input() { return input_.get(); }

  // Shows every change made since the last call (a no-op without renderer).
  void present();
  // The same, just before the program waits for a key.
  void present_before_input();
  // Pulls arrived input into the event queue once it is empty.
  void pump_input();
  // Moves up to `capacity` queued events into `out`; how many. Where the
  // device shows typed lines itself, a line's Enter is handed over alone,
  // after the keys before it, and the renderer hears of both.
  std::uint32_t take_events(InputEvent* out, std::uint32_t capacity);
  void set_lines_shown_by_device(bool shown) { lines_shown_by_device_ = shown; }
  // See InputSource::wait; without a source there is never more input.
  bool wait_input();

 private:
  ScreenBuffer screen_;
  std::deque<InputEvent> events_;
  CursorInfo cursor_info_;
  std::unique_ptr<ScreenRenderer> renderer_;
  std::unique_ptr<InputSource> input_;
  bool lines_shown_by_device_ = false;
};

}  // namespace platform
