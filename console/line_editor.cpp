// Typing always overwrites; editing keys move within the line; Backspace works
// only at the end of the line.
#include "console/line_editor.h"

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"
#include "platform/key_codes.h"

namespace console {
namespace {

namespace char_code = platform::char_code;
namespace scan = platform::scan;

// A step of the editor that the system itself names, hence the upper case
// beside the snake_case helpers that carry out the other keys.
void BACKSPACE(TEXTREC& t) {
  if (t.BUFPOS > 0 && t.BUFPOS == t.BUFEND) {
    --t.BUFPOS;
    --t.BUFEND;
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

void store(TEXTREC& t, char16_t c) {
  if (t.BUFPOS < t.BUFSIZE - 2) {
    t.BUFPTR[t.BUFPOS] = c;
    ++t.BUFPOS;
    WRITECHAR(c);
  }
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
  for (;;) {
    if (t.BUFPOS > t.BUFEND) t.BUFEND = t.BUFPOS;
    SETSCREENCURSOR(CURRX, CURRY);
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
          BACKSPACE(t);
          break;
        case char_code::kEscape:
        case char_code::kCtrlY:
          move_to_end(t);
          while (t.BUFEND > 0) BACKSPACE(t);
          break;
        case char_code::kCtrlZ:
          break;
        default:
          store(t, code);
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
