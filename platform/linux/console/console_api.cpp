/*
 * Carries out console calls on the attached ConsoleModel. The screen and input calls first resolve
 * their handle through output_console() or input_console(), which give the model or set errno, and
 * the call then returns false; the model or model_calls does the work. The standard handle slots,
 * the attachment and the device flag are shared by all calls, so attach_console() has to come
 * before a handle can name a console.
 */
#include "platform/console_api.h"

#include <unistd.h>

#include <cerrno>

#include "platform/linux/console/console_attachment.h"
#include "platform/terminal/model_console_calls.h"

namespace platform {
namespace {

// A pseudo handle for the console device opened by name; it cannot clash with
// a file descriptor the process could hold.
constexpr Handle kConsoleDeviceHandle = 0x7ffff000;

// Not owned: nothing here deletes it, so it must outlive its attachment. While it is null, no
// handle resolves.
ConsoleModel* g_console = nullptr;
ConsoleAttachment g_attachment;
// Indexed by the value of StdHandle; the lookups below take 0 as input, 1 as output and 2 as
// error.
Handle g_std[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
bool g_device_open = false;

ConsoleModel* output_console(Handle h) {
  if (g_console) {
    // The device handle counts only while it is open: after close_handle() the same number gets
    // ENOTTY.
    if (h == kConsoleDeviceHandle && g_device_open) return g_console;
    // Compared with the slot's present value, so set_std_handle() changes which number is matched.
    // With only `output` attached and the slots untouched, 1 gives the model and 2 gets ENOTTY.
    if (g_attachment.output && h == g_std[1]) return g_console;
    if (g_attachment.error && h == g_std[2]) return g_console;
  }
  errno = ENOTTY;
  return nullptr;
}

ConsoleModel* input_console(Handle h) {
  if (g_console && g_attachment.input && h == g_std[0]) return g_console;
  errno = ENOTTY;
  return nullptr;
}

void set_written(std::uint32_t* written, std::uint32_t n) {
  if (written) *written = n;
}

}  // namespace

void attach_console(ConsoleModel* console, ConsoleAttachment attachment) {
  g_console = console;
  g_attachment = attachment;
  // A device handle opened earlier stops resolving until open_console_output() is called again.
  g_device_open = false;
}

Handle get_std_handle(StdHandle which) {
  return g_std[static_cast<int>(which)];
}

void set_std_handle(StdHandle which, Handle handle) {
  g_std[static_cast<int>(which)] = handle;
}

bool get_console_screen_buffer_info(Handle h, ScreenBufferInfo& info) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  model_calls::get_console_screen_buffer_info(*c, info);
  return true;
}

bool get_console_cursor_info(Handle h, CursorInfo& info) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  info = c->cursor_info();
  return true;
}

bool set_console_cursor_position(Handle h, Coord position) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  return model_calls::set_console_cursor_position(*c, position);
}

bool fill_console_output_attribute(Handle h, std::uint16_t attribute, std::uint32_t count,
                                   Coord from, std::uint32_t* written) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  set_written(written, model_calls::fill_console_output_attribute(*c, attribute, count, from));
  return true;
}

bool fill_console_output_character(Handle h, char character, std::uint32_t count, Coord from,
                                   std::uint32_t* written) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  set_written(written, model_calls::fill_console_output_character(*c, character, count, from));
  return true;
}

bool write_console_output(Handle h, const CharInfo* cells, std::uint32_t count, Coord from,
                          std::uint32_t* written) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  set_written(written, model_calls::write_console_output(*c, cells, count, from));
  return true;
}

bool scroll_console_screen_buffer(Handle h, const SmallRect& source, const SmallRect* clip,
                                  Coord destination, const CharInfo& fill) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  return model_calls::scroll_console_screen_buffer(*c, source, clip, destination, fill);
}

bool read_console_output(Handle h, CharInfo* grid, Coord grid_size, Coord grid_origin,
                         SmallRect& region) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  return model_calls::read_console_output(*c, grid, grid_size, grid_origin, region);
}

bool write_console(Handle h, const char16_t* text, std::uint32_t count, std::uint32_t* written) {
  ConsoleModel* c = output_console(h);
  if (!c) return false;
  model_calls::write_console(*c, text, count);
  // The model call's result is not used here, so the whole count is reported, unlike the fills,
  // which pass on the number the model gives.
  set_written(written, count);
  return true;
}

bool get_number_of_console_input_events(Handle h, std::uint32_t& count) {
  ConsoleModel* c = input_console(h);
  if (!c) return false;
  // Pumped first so that input which has arrived can be counted; wait_input() is left out because
  // this call only asks.
  c->pump_input();
  count = static_cast<std::uint32_t>(c->events().size());
  return true;
}

bool read_console_input(Handle h, InputEvent* events, std::uint32_t capacity,
                        std::uint32_t& count) {
  // Set before the handle is looked up, so a failed call reports no events.
  count = 0;
  ConsoleModel* c = input_console(h);
  if (!c) return false;
  std::deque<InputEvent>& queue = c->events();
  if (queue.empty()) {
    // Whatever is drawn must be on the screen before the user is waited
    // for. The wait comes back at once for what has arrived already, and
    // tells the read that follows that it has something to read.
    c->present_before_input();
    if (!c->wait_input()) return false;
  }
  // Needed after a wait too, which only tells that there is input; the pump is what queues it for
  // take_events().
  c->pump_input();
  count = c->take_events(events, capacity);
  return true;
}

void make_no_window_active() {}

Handle open_console_output() {
  if (!g_console) {
    errno = ENXIO;
    return kInvalidHandle;
  }
  // A flag, not a count: opening twice gives the same handle, and one close ends both.
  g_device_open = true;
  return kConsoleDeviceHandle;
}

bool close_handle(Handle h) {
  // This number is no file descriptor, so it must not reach ::close().
  if (h == kConsoleDeviceHandle) {
    g_device_open = false;
    return true;
  }
  if (h < 0) {
    errno = EBADF;
    return false;
  }
  return ::close(static_cast<int>(h)) == 0;
}

}  // namespace platform
