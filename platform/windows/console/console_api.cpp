// The console calls on the Windows console itself: each one is the kernel32
// function of the same name. The console keeps the screen buffer, draws it and
// queues the keys; nothing is modelled here. Only a standard input that is no
// console is read here, as typed keys (stream_input.h), and, in a program
// with no console at all, the output calls on standard output go to a window
// of our own written out as text (plain_output.h).
#include "platform/console_api.h"

#include <windows.h>

#include "platform/code_page.h"
#include "platform/terminal/model_console_calls.h"
#include "platform/windows/console/plain_output.h"
#include "platform/windows/console/stream_input.h"
#include "platform/windows/console/windows_handles.h"

namespace platform {
namespace {

DWORD kStdHandleIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
// The standard handles as first asked for: nothing but set_std_handle()
// changes them during a run, and the console layer asks at every call.
Handle g_std_handles[3];
bool g_std_handle_known[3];
constexpr DWORD kMaxEventsRead = 128;

// The handle is compared with the current standard input on each call, so set_std_handle changes
// which handle is read as a stream. Other handles go to the console even while standard input is a
// stream.
bool is_stream_input(Handle h) {
  return standard_input_is_stream() && h == get_std_handle(StdHandle::kInput);
}

// Callers may pass null when they don't need the count.
void set_written(std::uint32_t* written, DWORD n) {
  if (written) *written = n;
}

InputEvent from_native(const INPUT_RECORD& record) {
  InputEvent event;
  event.event_type = record.EventType;
  // The event is a union, and KeyEvent may be read only for this type. Other events pass on their
  // type and leave the key at its defaults.
  if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    event.key = KeyEvent{k.bKeyDown != FALSE,
                         k.wRepeatCount,
                         k.wVirtualKeyCode,
                         k.wVirtualScanCode,
                         static_cast<char16_t>(k.uChar.UnicodeChar),
                         k.dwControlKeyState};
  }
  return event;
}

}  // namespace

Handle get_std_handle(StdHandle which) {
  const int k = static_cast<int>(which);
  if (!g_std_handle_known[k]) {
    g_std_handles[k] = from_native(GetStdHandle(kStdHandleIds[k]));
    g_std_handle_known[k] = true;
  }
  return g_std_handles[k];
}

void set_std_handle(StdHandle which, Handle handle) {
  const int k = static_cast<int>(which);
  SetStdHandle(kStdHandleIds[k], native(handle));
  g_std_handle_known[k] = false;
}

bool get_console_screen_buffer_info(Handle h, ScreenBufferInfo& info) {
  if (ConsoleModel* m = plain_text_output(h)) {
    model_calls::get_console_screen_buffer_info(*m, info);
    return true;
  }
  CONSOLE_SCREEN_BUFFER_INFO native_info;
  if (!GetConsoleScreenBufferInfo(native(h), &native_info)) return false;
  info.size = Coord{native_info.dwSize.X, native_info.dwSize.Y};
  info.cursor_position = Coord{native_info.dwCursorPosition.X, native_info.dwCursorPosition.Y};
  info.attributes = native_info.wAttributes;
  info.window = from_native(native_info.srWindow);
  info.maximum_window_size =
      Coord{native_info.dwMaximumWindowSize.X, native_info.dwMaximumWindowSize.Y};
  return true;
}

bool get_console_cursor_info(Handle h, CursorInfo& info) {
  if (ConsoleModel* m = plain_text_output(h)) {
    info = m->cursor_info();
    return true;
  }
  CONSOLE_CURSOR_INFO native_info;
  if (!GetConsoleCursorInfo(native(h), &native_info)) return false;
  info.size = native_info.dwSize;
  info.visible = native_info.bVisible != FALSE;
  return true;
}

bool set_console_cursor_position(Handle h, Coord position) {
  if (ConsoleModel* m = plain_text_output(h))
    return model_calls::set_console_cursor_position(*m, position);
  return SetConsoleCursorPosition(native(h), native(position)) != FALSE;
}

bool fill_console_output_attribute(Handle h, std::uint16_t attribute, std::uint32_t count,
                                   Coord from, std::uint32_t* written) {
  if (ConsoleModel* m = plain_text_output(h)) {
    set_written(written, model_calls::fill_console_output_attribute(*m, attribute, count, from));
    return true;
  }
  DWORD n = 0;
  const BOOL ok = FillConsoleOutputAttribute(native(h), attribute, count, native(from), &n);
  set_written(written, n);
  return ok != FALSE;
}

bool fill_console_output_character(Handle h, char character, std::uint32_t count, Coord from,
                                   std::uint32_t* written) {
  if (ConsoleModel* m = plain_text_output(h)) {
    set_written(written, model_calls::fill_console_output_character(*m, character, count, from));
    return true;
  }
  DWORD n = 0;
  const BOOL ok = FillConsoleOutputCharacterA(native(h), character, count, native(from), &n);
  set_written(written, n);
  return ok != FALSE;
}

bool write_console_output(Handle h, const CharInfo* cells, std::uint32_t count, Coord from,
                          std::uint32_t* written) {
  if (ConsoleModel* m = plain_text_output(h)) {
    set_written(written, model_calls::write_console_output(*m, cells, count, from));
    return true;
  }
  const COORD grid_size{static_cast<SHORT>(count), 1};
  SMALL_RECT region{from.x, from.y, static_cast<SHORT>(from.x + count - 1), from.y};
  const bool ok =
      count > 0 && WriteConsoleOutputW(native(h), reinterpret_cast<const CHAR_INFO*>(cells),
                                       grid_size, COORD{0, 0}, &region) != FALSE;
  set_written(written, ok ? static_cast<DWORD>(region.Right - region.Left + 1) : 0);
  return ok;
}

bool scroll_console_screen_buffer(Handle h, const SmallRect& source, const SmallRect* clip,
                                  Coord destination, const CharInfo& fill) {
  if (ConsoleModel* m = plain_text_output(h))
    return model_calls::scroll_console_screen_buffer(*m, source, clip, destination, fill);
  const SMALL_RECT native_source = native(source);
  SMALL_RECT native_clip;
  if (clip) native_clip = native(*clip);
  CHAR_INFO native_fill;
  native_fill.Char.UnicodeChar = static_cast<WCHAR>(fill.character);
  native_fill.Attributes = fill.attributes;
  return ScrollConsoleScreenBufferW(native(h), &native_source, clip ? &native_clip : nullptr,
                                    native(destination), &native_fill) != FALSE;
}

bool read_console_output(Handle h, CharInfo* grid, Coord grid_size, Coord grid_origin,
                         SmallRect& region) {
  if (ConsoleModel* m = plain_text_output(h))
    return model_calls::read_console_output(*m, grid, grid_size, grid_origin, region);
  SMALL_RECT native_region = native(region);
  const BOOL ok = ReadConsoleOutputW(native(h), reinterpret_cast<CHAR_INFO*>(grid),
                                     native(grid_size), native(grid_origin), &native_region);
  region = from_native(native_region);
  return ok != FALSE;
}

bool write_console(Handle h, const char16_t* text, std::uint32_t count, std::uint32_t* written) {
  if (ConsoleModel* m = plain_text_output(h)) {
    model_calls::write_console(*m, text, count);
    set_written(written, count);
    return true;
  }
  DWORD n = 0;
  const BOOL ok = WriteConsoleW(native(h), text, count, &n, nullptr);
  set_written(written, n);
  return ok != FALSE;
}

bool get_number_of_console_input_events(Handle h, std::uint32_t& count) {
  // A stream has no console queue to ask, so the count comes from the stream reader's own events.
  if (is_stream_input(h)) {
    count = stream_events_waiting();
    return true;
  }
  DWORD n = 0;
  if (!GetNumberOfConsoleInputEvents(native(h), &n)) return false;
  count = n;
  return true;
}

bool read_console_input(Handle h, InputEvent* events, std::uint32_t capacity,
                        std::uint32_t& count) {
  count = 0;
  if (is_stream_input(h)) {
    if (stream_events_waiting() == 0) {
      // Without a console the keys can only come from a stream: what the
      // window shows goes out before the wait for them.
      present_plain_text_before_input();
      if (!wait_stream_input()) return false;
    }
    while (count < capacity && take_stream_event(events[count])) ++count;
    return true;
  }
  // The console's read blocks until an event is there: no wait of its own
  // before it. The records of one read are converted as they come.
  INPUT_RECORD records[kMaxEventsRead];
  DWORD n = 0;
  const DWORD wanted = capacity < kMaxEventsRead ? capacity : kMaxEventsRead;
  if (!ReadConsoleInputW(native(h), records, wanted, &n)) return false;
  for (DWORD k = 0; k < n; ++k) events[count++] = from_native(records[k]);
  return true;
}

void make_no_window_active() {
  SetActiveWindow(nullptr);
}

Handle open_console_output() {
  // CONOUT$ names the console's active screen buffer even when standard output is redirected. Read
  // access is asked for as well, since calls such as read_console_output need it. The caller owns
  // the handle and gives it back through close_handle.
  return from_native(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
}

bool close_handle(Handle h) {
  return CloseHandle(native(h)) != FALSE;
}

}  // namespace platform
