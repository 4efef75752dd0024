// The line editor: the read hook of INPUT. It collects one edited line at the
// cursor, echoing through the console driver, and hands it over ended by CR LF.
// Typing always overwrites; editing keys move within the line; Backspace works
// only at the end of the line.

#include "console/crt.h"
#include "console/io_result.h"
#include "console/keyboard.h"

namespace console {
namespace {

void BACKSPACE(TEXTREC& t) {
  if (t.BUFPOS > 0 && t.BUFPOS == t.BUFEND) {
    --t.BUFPOS;
    --t.BUFEND;
    WRITECHAR(8);
    WRITECHAR(32);
    WRITECHAR(8);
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

// Acts on an extended key; true when it finishes the line.
bool extended_key(TEXTREC& t, std::uint16_t code) {
  switch (code) {
    case 28:
      return true;
    case 53:
      store(t, u'/');
      return false;
    case 71:
      while (t.BUFPOS > 0) {
        --t.BUFPOS;
        WRITECHAR(8);
      }
      return false;
    case 75:
      if (t.BUFPOS > 0) {
        --t.BUFPOS;
        WRITECHAR(8);
      }
      return false;
    case 77:
      if (t.BUFPOS < t.BUFEND) {
        WRITECHAR(t.BUFPTR[t.BUFPOS]);
        ++t.BUFPOS;
      }
      return false;
    case 79:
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
        case 13:
          finished = true;
          break;
        case 8:
        case 19:
          BACKSPACE(t);
          break;
        case 27:
        case 25:
          move_to_end(t);
          while (t.BUFEND > 0) BACKSPACE(t);
          break;
        case 26:
          break;
        default:
          store(t, code);
          break;
      }
    }
    if (finished) {
      t.BUFPTR[t.BUFEND] = 13;
      t.BUFPTR[t.BUFEND + 1] = 10;
      t.BUFEND += 2;
      WRITECHAR(13);
      WRITECHAR(10);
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
