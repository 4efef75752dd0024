// The output calls of console_api.h carried out on a console of our own
// (ConsoleModel): on a terminal it is the console; on Windows it stands in
// for one where standard output is no console. Each call is the body of the
// console_api.h call of that name once the handle has named the console.
#pragma once

#include <cstdint>

#include "platform/console_types.h"
#include "platform/terminal/console_model.h"

namespace platform::model_calls {

void get_console_screen_buffer_info(ConsoleModel& c, ScreenBufferInfo& info);
// False, with errno EINVAL, when the cell lies outside the buffer.
bool set_console_cursor_position(ConsoleModel& c, Coord position);
std::uint32_t fill_console_output_attribute(ConsoleModel& c, std::uint16_t attribute,
                                            std::uint32_t count, Coord from);
std::uint32_t fill_console_output_character(ConsoleModel& c, char character, std::uint32_t count,
                                            Coord from);
std::uint32_t write_console_output(ConsoleModel& c, const CharInfo* cells, std::uint32_t count,
                                   Coord from);
// False, with errno EINVAL, when the source lies outside the buffer.
bool scroll_console_screen_buffer(ConsoleModel& c, const SmallRect& source, const SmallRect* clip,
                                  Coord destination, const CharInfo& fill);
bool read_console_output(ConsoleModel& c, CharInfo* grid, Coord grid_size, Coord grid_origin,
                         SmallRect& region);
void write_console(ConsoleModel& c, const char16_t* text, std::uint32_t count);

}  // namespace platform::model_calls
