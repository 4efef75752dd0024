/*
 * Keeps the state of text channels and drives them through their hooks. Opening sets the mode
 * before the open hook runs, since a hook may choose by it; closing sends buffered output first.
 * INOUTRES carries errors between calls.
 */
#include "console/text_channel.h"

#include <cstring>

#include "console/io_result.h"

namespace console {

TEXTREC OUTPUT;
TEXTREC INPUT;
TEXTREC STDOUT;
TEXTREC STDERR;
TEXTREC ERROUTPUT;

void ASSIGNTEXT(TEXTREC& t) {
  std::memset(&t, 0, sizeof t);
  t.HANDLE = platform::kInvalidHandle;
  t.MODE = FMCLOSED;
  t.BUFSIZE = TEXTRECBUFSIZE;
  // Points into the record itself, so a plain copy of a TEXTREC would still use the original's
  // buffer.
  t.BUFPTR = t.BUFFER;
  std::memcpy(t.LINEEND, DEFAULTTEXTLINEBREAKSTYLE, sizeof t.LINEEND);
  t.ENCODING = kAnsiEncoding;
}

void call_hook(TextHook hook, TEXTREC& t) {
  if (!hook) return;
  const std::uint16_t result = hook(t);
  if (result != 0) INOUTRES = result;
}

namespace {

void open_in_mode(TEXTREC& t, std::uint16_t mode) {
  if (t.MODE == FMINPUT || t.MODE == FMOUTPUT) CLOSE(t);
  t.MODE = mode;
  t.BUFPOS = 0;
  t.BUFEND = 0;
  call_hook(t.OPENFUNC, t);
}

}  // namespace

void REWRITE(TEXTREC& t) {
  open_in_mode(t, FMOUTPUT);
}

void RESET(TEXTREC& t) {
  open_in_mode(t, FMINPUT);
}

void CLOSE(TEXTREC& t) {
  // Unlike FLUSH, this transfers even while INOUTRES is already set.
  if (t.MODE == FMOUTPUT) call_hook(t.INOUTFUNC, t);
  call_hook(t.CLOSEFUNC, t);
  t.MODE = FMCLOSED;
}

bool output_ready(TEXTREC& t) {
  if (INOUTRES != 0) return false;
  if (t.MODE == FMOUTPUT) return true;
  INOUTRES = t.MODE == FMINPUT ? kNotOpenForOutput : kNotOpen;
  return false;
}

void FLUSH(TEXTREC& t) {
  if (output_ready(t)) call_hook(t.INOUTFUNC, t);
}

}  // namespace console
