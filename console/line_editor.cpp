// Typing always overwrites; editing keys move within the line; Backspace works
// only at the end of the line.
#include "console/line_editor.h"

#include <iterator>

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "platform/key_codes.h"

namespace console {
namespace {

namespace char_code = platform::char_code;
namespace scan = platform::scan;

// Where the console's cursor was last placed. Nothing but the editor moves
// it while a line is read, so it is placed again only when the echo has
// moved on: a key that changes nothing (a paste beyond the line's end) costs
// no console call, and an echo that moves the cursor itself needs none after.
struct PlacedCursor {
  bool known = false;
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  bool at_echo() const { return known && x == CURRX && y == CURRY; }
  void place() {
    SETSCREENCURSOR(CURRX, CURRY);
    moved_along();
  }
  void moved_along() {
    known = true;
    x = CURRX;
    y = CURRY;
  }
};

// A step of the editor that the system itself names, hence the upper case
// beside the snake_case helpers that carry out the other keys.
void BACKSPACE(TEXTREC& t, PlacedCursor& cursor) {
  if (t.BUFPOS > 0 && t.BUFPOS == t.BUFEND) {
    --t.BUFPOS;
    --t.BUFEND;
    if (cursor.at_echo() && erase_before_console_cursor()) {
      cursor.moved_along();
      return;
    }
    WRITECHAR(u'\b');
    WRITECHAR(u' ');
    WRITECHAR(u'\b');
  }
}

void move_to_end(TEXTREC& t) {
  while (t.BUFPOS < t.BUFEND) {
    WRITECHAR(t.BUFPTR[t.BUFPOS]);
    ++t.BUFPOS;
  }
}

// Puts a typed character into the line where it has room; false when full.
bool keep(TEXTREC& t, char16_t c) {
  if (t.BUFPOS >= t.BUFSIZE - 2) return false;
  t.BUFPTR[t.BUFPOS] = c;
  ++t.BUFPOS;
  return true;
}

void store(TEXTREC& t, char16_t c) {
  if (keep(t, c)) WRITECHAR(c);
}

// Printable ASCII: echoed as it is, in every code page, wherever it lands.
bool is_plain_text(std::uint16_t code) {
  return char_code::is_printable_ascii(code);
}

// Stores a typed character, and with it the plain characters that have
// arrived behind it already (a paste, keys typed while the program was
// busy): those the line takes are echoed as one run, with one console call
// for each row they reach instead of one for each character; where the
// cursor stands at the echo, the same call moves it along.
void store_typed(TEXTREC& t, std::uint16_t code, PlacedCursor& cursor) {
  if (!is_plain_text(code)) {
    store(t, code);
    return;
  }
  char16_t run[256];
  std::uint32_t n = 0;
  for (;;) {
    if (keep(t, code)) run[n++] = code;
    // A full run leaves the keys behind it in the lookahead for the next
    // round; a full line drops them, as it drops every key typed beyond it.
    if (n == std::size(run) || !key_in_lookahead() || SPECIALKEY || !is_plain_text(SCANCODE)) break;
    code = READKEY();
  }
  if (n == 0) return;
  if (cursor.at_echo() && write_at_console_cursor(run, n))
    cursor.moved_along();
  else
    WRITESTR(run, n);
}

// Acts on an extended key, by its second code: without a modifier that is the
// key's scan code. True when it finishes the line.
bool extended_key(TEXTREC& t, std::uint16_t code) {
  switch (code) {
    case scan::kEnter:  // keypad Enter
      return true;
    case scan::kSlash:  // keypad "/"
      store(t, u'/');
      return false;
    case scan::kHome:
      while (t.BUFPOS > 0) {
        --t.BUFPOS;
        WRITECHAR(u'\b');
      }
      return false;
    case scan::kLeft:
      if (t.BUFPOS > 0) {
        --t.BUFPOS;
        WRITECHAR(u'\b');
      }
      return false;
    case scan::kRight:
      if (t.BUFPOS < t.BUFEND) {
        WRITECHAR(t.BUFPTR[t.BUFPOS]);
        ++t.BUFPOS;
      }
      return false;
    case scan::kEnd:
      move_to_end(t);
      return false;
    default:
      return false;
  }
}

}  // namespace

std::uint16_t CRTREAD(TEXTREC& t) {
  GETSCREENCURSOR(CURRX, CURRY);
  t.BUFPOS = 0;
  t.BUFEND = 0;
  PlacedCursor cursor;
  for (;;) {
    if (t.BUFPOS > t.BUFEND) t.BUFEND = t.BUFPOS;
    if (!cursor.at_echo()) cursor.place();
    bool ended = false;
    std::uint16_t code = READKEY(&ended);
    if (ended) {
      // The keys have run out (input that is not a terminal): the line is
      // dropped and the reader's caller stops on the I/O result.
      t.BUFPOS = 0;
      t.BUFEND = 0;
      return kInputEnded;
    }
    bool finished = false;
    if (code == 0) {
      finished = extended_key(t, READKEY());
    } else {
      switch (code) {
        case char_code::kEnter:
          finished = true;
          break;
        case char_code::kBackspace:
        case char_code::kCtrlS:
          BACKSPACE(t, cursor);
          break;
        case char_code::kEscape:
        case char_code::kCtrlY:
          move_to_end(t);
          while (t.BUFEND > 0) BACKSPACE(t, cursor);
          break;
        case char_code::kCtrlZ:
          break;
        default:
          store_typed(t, code, cursor);
          break;
      }
    }
    if (finished) {
      t.BUFPTR[t.BUFEND] = u'\r';
      t.BUFPTR[t.BUFEND + 1] = u'\n';
      t.BUFEND += 2;
      WRITECHAR(u'\r');
      WRITECHAR(u'\n');
      break;
    }
  }
  t.BUFPOS = 0;
  SETSCREENCURSOR(CURRX, CURRY);
  return 0;
}

std::uint16_t CRTRETURN(TEXTREC&) {
  return 0;
}

}  // namespace console
