#include "console/crt.h"

#include "console/line_editor.h"
#include "platform/code_page.h"
#include "platform/console_api.h"
#include "platform/key_codes.h"

namespace console {

std::uint32_t WINDMINX = 0;
std::uint32_t WINDMINY = 0;
std::uint32_t WINDMAXX = 0;
std::uint32_t WINDMAXY = 0;
std::uint8_t TEXTATTR = 0;
std::uint32_t CURRX = 0;
std::uint32_t CURRY = 0;

namespace {

// The screen buffer's width at start-up: a window as wide is cleared in one
// run over all its rows.
std::uint32_t g_buffer_width = 0;
// The attribute the console itself writes text in.
std::uint16_t g_console_attributes = 0;

// The most cells a run is stored with in one call.
constexpr std::uint32_t kRunCells = 256;

platform::Handle output_handle() {
  return platform::get_std_handle(platform::StdHandle::kOutput);
}

// Turns a 1-based cell into the console's zero-based coordinate: (1, 1) becomes (0, 0).
platform::Coord cell(std::uint32_t x, std::uint32_t y) {
  return platform::Coord{static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1)};
}

// After a character: wrap at the right edge, then scroll while below the
// bottom edge.
void settle_cursor() {
  // In a window of columns 1 to 80, a character in column 80 leaves CURRX at 81, so the cursor
  // goes to column 1 of the next row at once.
  if (CURRX > WINDMAXX) {
    CURRX = WINDMINX;
    ++CURRY;
  }
  while (CURRY > WINDMAXY) {
    REMOVELINE(1);
    --CURRY;
  }
}

// `rows` of the window from screen-buffer row y on get TEXTATTR, then the
// blank. More than one row only where the window spans whole buffer rows, so
// that the run covers nothing but the window.
void blank_window_rows(std::uint32_t y, std::uint32_t rows) {
  const platform::Handle h = output_handle();
  const std::uint32_t count = (WINDMAXX - WINDMINX + 1) * rows;
  std::uint32_t written = 0;
  platform::fill_console_output_attribute(h, TEXTATTR, count, cell(WINDMINX, y), &written);
  platform::fill_console_output_character(h, ' ', count, cell(WINDMINX, y), &written);
}

// Characters with TEXTATTR from the cursor on, in one call per kRunCells.
void store_run(const char16_t* text, std::uint32_t count) {
  const platform::Handle h = output_handle();
  platform::CharInfo cells[kRunCells];
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = count - done < kRunCells ? count - done : kRunCells;
    for (std::uint32_t k = 0; k < n; ++k) cells[k] = platform::CharInfo{text[done + k], TEXTATTR};
    std::uint32_t written = 0;
    platform::write_console_output(h, cells, n, cell(CURRX + done, CURRY), &written);
    done += n;
  }
}

bool is_control(char16_t c) {
  // ASCII is itself in every ANSI code page: no conversion to ask for.
  if (c < 0x80) return c == 7 || c == 8 || c == 10 || c == 13;
  const char narrow = platform::wide_to_ansi(c);
  return narrow == 7 || narrow == 8 || narrow == 10 || narrow == 13;
}

}  // namespace

void CRTINITWINDOW() {
  platform::ScreenBufferInfo info{};
  platform::get_console_screen_buffer_info(output_handle(), info);
  TEXTATTR = static_cast<std::uint8_t>(info.attributes & 0xFF);
  WINDMINX = static_cast<std::uint32_t>(info.window.left + 1);
  WINDMINY = static_cast<std::uint32_t>(info.window.top + 1);
  WINDMAXX = static_cast<std::uint32_t>(info.window.right + 1);
  WINDMAXY = static_cast<std::uint32_t>(info.window.bottom + 1);
  g_buffer_width = info.size.x > 0 ? static_cast<std::uint32_t>(info.size.x) : 0;
  g_console_attributes = info.attributes;
}

void CLRSCR() {
  if (WINDMINX == 1 && WINDMAXX == g_buffer_width) {
    blank_window_rows(WINDMINY, WINDMAXY - WINDMINY + 1);
  } else {
    for (std::uint32_t y = WINDMINY; y <= WINDMAXY; ++y) blank_window_rows(y, 1);
  }
  GOTOXY(1, 1);
}

void GOTOXY(std::uint8_t x, std::uint8_t y) {
  // Coordinates count from the window's corner, and a position outside the window leaves the
  // cursor alone.
  if (x == 0 || x > WINDMAXX - WINDMINX + 1 || y == 0 || y > WINDMAXY - WINDMINY + 1) return;
  platform::set_console_cursor_position(output_handle(), cell(WINDMINX + x - 1, WINDMINY + y - 1));
}

void GETSCREENCURSOR(std::uint32_t& x, std::uint32_t& y) {
  platform::ScreenBufferInfo info{};
  if (platform::get_console_screen_buffer_info(output_handle(), info)) {
    x = static_cast<std::uint32_t>(info.cursor_position.x + 1);
    y = static_cast<std::uint32_t>(info.cursor_position.y + 1);
  } else {
    x = 1;
    y = 1;
  }
}

void SETSCREENCURSOR(std::uint32_t x, std::uint32_t y) {
  platform::set_console_cursor_position(output_handle(), cell(x, y));
}

void WRITECHAR(char16_t c) {
  switch (c) {
    case 7:
      break;
    case 8:
      if (CURRX > WINDMINX) --CURRX;
      break;
    case 10:
      ++CURRY;
      break;
    case 13:
      CURRX = WINDMINX;
      break;
    default:
      store_run(&c, 1);
      ++CURRX;
      break;
  }
  settle_cursor();
}

void WRITESTR(const char16_t* text, std::uint32_t count) {
  while (count > 0) {
    // The part of the run that fits in the rest of the row is stored at once.
    // Outside the window's columns, or below its bottom row (where the first
    // character already scrolls the window), each character goes alone.
    const bool in_row = CURRX <= WINDMAXX && CURRY <= WINDMAXY;
    const std::uint32_t room = in_row ? WINDMAXX - CURRX + 1 : 1;
    const std::uint32_t n = count < room ? count : room;
    store_run(text, n);
    CURRX += n;
    settle_cursor();
    text += n;
    count -= n;
  }
}

namespace {

// Whether the console itself writes at (CURRX, CURRY) as the driver would,
// up to `columns` cells to the right of it: in TEXTATTR, inside the window,
// short of its right edge.
bool console_writes_as_driver(std::uint32_t columns) {
  return g_console_attributes == TEXTATTR && CURRX >= WINDMINX && CURRY >= WINDMINY &&
         CURRY <= WINDMAXY && CURRX + columns <= WINDMAXX;
}

}  // namespace

bool write_at_console_cursor(const char16_t* text, std::uint32_t count) {
  if (count == 0 || !console_writes_as_driver(count)) return false;
  for (std::uint32_t k = 0; k < count; ++k)
    if (!platform::char_code::is_printable_ascii(text[k])) return false;
  std::uint32_t written = 0;
  if (!platform::write_console(output_handle(), text, count, &written) || written != count)
    return false;
  CURRX += count;
  return true;
}

bool erase_before_console_cursor() {
  // The blank goes one cell left of the cursor, which then stands on it.
  if (CURRX <= WINDMINX || !console_writes_as_driver(0)) return false;
  std::uint32_t written = 0;
  if (!platform::write_console(output_handle(), u"\b \b", 3, &written) || written != 3)
    return false;
  --CURRX;
  return true;
}

void REMOVELINE(std::uint32_t y) {
  // Below the bottom row nothing is left to move up: that row is only blanked.
  if (WINDMINY + y > WINDMAXY) {
    blank_window_rows(WINDMAXY, 1);
    return;
  }
  const platform::SmallRect window{
      static_cast<std::int16_t>(WINDMINX - 1), static_cast<std::int16_t>(WINDMINY - 1),
      static_cast<std::int16_t>(WINDMAXX - 1), static_cast<std::int16_t>(WINDMAXY - 1)};
  const platform::SmallRect source{window.left, static_cast<std::int16_t>(WINDMINY + y - 1),
                                   window.right, window.bottom};
  const platform::Coord destination{window.left, static_cast<std::int16_t>(WINDMINY + y - 2)};
  platform::scroll_console_screen_buffer(output_handle(), source, &window, destination,
                                         platform::CharInfo{u' ', TEXTATTR});
}

std::uint16_t CRTWRITE(TEXTREC& t) {
  GETSCREENCURSOR(CURRX, CURRY);
  std::uint32_t run_start = 0;
  for (std::uint32_t k = 0; k < t.BUFPOS; ++k) {
    if (!is_control(t.BUFPTR[k])) continue;
    if (k > run_start) WRITESTR(t.BUFPTR + run_start, k - run_start);
    WRITECHAR(t.BUFPTR[k]);
    run_start = k + 1;
  }
  if (t.BUFPOS > run_start) WRITESTR(t.BUFPTR + run_start, t.BUFPOS - run_start);
  SETSCREENCURSOR(CURRX, CURRY);
  // Without this the next flush would draw the same text again.
  t.BUFPOS = 0;
  return 0;
}

std::uint16_t CRTOPEN(TEXTREC& t) {
  // A mode other than FMOUTPUT is opened as input.
  if (t.MODE == FMOUTPUT) {
    t.INOUTFUNC = CRTWRITE;
    t.FLUSHFUNC = CRTWRITE;
  } else {
    t.MODE = FMINPUT;
    t.INOUTFUNC = CRTREAD;
    t.FLUSHFUNC = CRTRETURN;
  }
  t.CLOSEFUNC = CRTCLOSE;
  return 0;
}

std::uint16_t CRTCLOSE(TEXTREC& t) {
  t.MODE = FMCLOSED;
  return 0;
}

void ASSIGNCRT(TEXTREC& t) {
  ASSIGNTEXT(t);
  // The read and write hooks depend on MODE, so CRTOPEN chooses them when the channel is opened.
  t.OPENFUNC = CRTOPEN;
}

}  // namespace console
