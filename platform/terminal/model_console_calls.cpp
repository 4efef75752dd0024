/*
 * Carries out console output calls on a ConsoleModel by passing them to its screen buffer. Moving
 * the cursor and writing text also call present(). The fills, cell writes and scrolls only change
 * the buffer, so a run of them is shown together by a later present.
 */
#include "platform/terminal/model_console_calls.h"

#include <cerrno>

#include "platform/code_page.h"

namespace platform::model_calls {

void get_console_screen_buffer_info(ConsoleModel& c, ScreenBufferInfo& info) {
  info = c.screen().info();
}

// A refused position returns before present(), with the buffer's cursor where it was.
bool set_console_cursor_position(ConsoleModel& c, Coord position) {
  if (!c.screen().set_cursor(position)) {
    errno = EINVAL;
    return false;
  }
  c.present();
  return true;
}

// Unlike write_console_output, a fill runs on past the row's end into the rows below, up to the
// end of the buffer.
std::uint32_t fill_console_output_attribute(ConsoleModel& c, std::uint16_t attribute,
                                            std::uint32_t count, Coord from) {
  return c.screen().fill_attribute(attribute, count, from);
}

std::uint32_t fill_console_output_character(ConsoleModel& c, char character, std::uint32_t count,
                                            Coord from) {
  return c.screen().fill_character(ansi_to_wide(character), count, from);
}

std::uint32_t write_console_output(ConsoleModel& c, const CharInfo* cells, std::uint32_t count,
                                   Coord from) {
  // As on Windows the run ends at the row's right edge.
  const std::uint32_t room =
      c.screen().contains(from) ? static_cast<std::uint32_t>(c.screen().size().x - from.x) : 0;
  // In an 80-column buffer a run of 5 from column 78 has room for 2, so 2 is returned; a start
  // outside gives 0.
  return c.screen().write_cells(cells, count < room ? count : room, from);
}

bool scroll_console_screen_buffer(ConsoleModel& c, const SmallRect& source, const SmallRect* clip,
                                  Coord destination, const CharInfo& fill) {
  if (!c.screen().scroll(source, clip, destination, fill)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

bool read_console_output(ConsoleModel& c, CharInfo* grid, Coord grid_size, Coord grid_origin,
                         SmallRect& region) {
  return c.screen().read(grid, grid_size, grid_origin, region);
}

void write_console(ConsoleModel& c, const char16_t* text, std::uint32_t count) {
  c.screen().write_text(text, count);
  c.present();
}

}  // namespace platform::model_calls
