// The console calls the console layer makes, handle by handle. A handle names
// the console only when it is the console's; every call on any other handle
// fails, as a console call on a file or a pipe fails. On Windows each call is
// the console's own function of that name. On a terminal, changes to the
// screen reach the device when the cursor is set, when text is written at the
// console's cursor, or when a read of input events finds none waiting and is
// about to wait: each of those ends one flush of the layer above (or shows
// what it drew before the user is waited for) and is one write to the tty.
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace platform {

enum class StdHandle { kInput, kOutput, kError };

Handle get_std_handle(StdHandle which);
// Tests redirect the standard handles to other descriptors.
void set_std_handle(StdHandle which, Handle handle);

bool get_console_screen_buffer_info(Handle h, ScreenBufferInfo& info);
bool get_console_cursor_info(Handle h, CursorInfo& info);
bool set_console_cursor_position(Handle h, Coord position);
bool fill_console_output_attribute(Handle h, std::uint16_t attribute, std::uint32_t count,
                                   Coord from, std::uint32_t* written);
// `character` is an 8-bit character of the ANSI code page.
bool fill_console_output_character(Handle h, char character, std::uint32_t count, Coord from,
                                   std::uint32_t* written);
// Stores `count` cells, characters with their attributes, from `from` on
// along one row: the run has to fit in the rest of the row (WriteConsoleOutputW
// with a grid of one row).
bool write_console_output(Handle h, const CharInfo* cells, std::uint32_t count, Coord from,
                          std::uint32_t* written);
bool scroll_console_screen_buffer(Handle h, const SmallRect& source, const SmallRect* clip,
                                  Coord destination, const CharInfo& fill);
bool read_console_output(Handle h, CharInfo* grid, Coord grid_size, Coord grid_origin,
                         SmallRect& region);
bool write_console(Handle h, const char16_t* text, std::uint32_t count, std::uint32_t* written);

bool get_number_of_console_input_events(Handle h, std::uint32_t& count);
// Takes up to `capacity` of the waiting events at once, oldest first, into
// `events`; `count` says how many. With none waiting it first blocks until
// more input may have arrived, and may then bring none (the wait can end
// without an event). False when input has ended for good.
bool read_console_input(Handle h, InputEvent* events, std::uint32_t capacity, std::uint32_t& count);

// Asks the windowing system to make no window active (user32's
// SetActiveWindow with no window); where the console is a terminal there is
// no window to ask about. The result is of no use to the caller.
void make_no_window_active();

// The console's screen buffer whatever the standard handles are, as a
// console's "CONOUT$" device; kInvalidHandle without a console.
Handle open_console_output();
bool close_handle(Handle h);

}  // namespace platform
