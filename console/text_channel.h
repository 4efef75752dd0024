// Text channels. A channel is a record with a handle, a mode, a buffer of 256
// wide characters and four hooks (open, transfer, flush, close); the console
// driver and the plain channels on the standard handles differ only in their
// hooks.
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace console {

inline constexpr std::uint16_t FMCLOSED = 0xD7B0;
inline constexpr std::uint16_t FMINPUT = 0xD7B1;
inline constexpr std::uint16_t FMOUTPUT = 0xD7B2;

inline constexpr std::uint32_t TEXTRECBUFSIZE = 256;

// Carriage return plus line feed.
inline constexpr char16_t DEFAULTTEXTLINEBREAKSTYLE[3] = {u'\r', u'\n', 0};

// The byte form of text a plain channel sends to a handle that is not a
// console: the 8-bit ANSI code page.
inline constexpr std::uint16_t kAnsiEncoding = 0;

struct TEXTREC;
using TextHook = std::uint16_t (*)(TEXTREC&);

struct TEXTREC {
  platform::Handle HANDLE;
  std::uint16_t MODE;
  std::uint32_t BUFSIZE;
  std::uint32_t BUFPOS;
  std::uint32_t BUFEND;
  char16_t* BUFPTR;
  TextHook OPENFUNC;
  TextHook INOUTFUNC;
  TextHook FLUSHFUNC;
  TextHook CLOSEFUNC;
  char16_t LINEEND[3];
  std::uint16_t ENCODING;
  char NAME[256];
  char16_t BUFFER[TEXTRECBUFSIZE];
};

extern TEXTREC OUTPUT;
extern TEXTREC INPUT;
extern TEXTREC STDOUT;
extern TEXTREC STDERR;
extern TEXTREC ERROUTPUT;

// Prepares a record as every new channel is prepared: cleared, no handle,
// closed, the buffer and the line end set, an empty name.
void ASSIGNTEXT(TEXTREC& t);

// Open for writing / for reading: an open channel is closed first, then the
// mode is set, the buffer emptied and the open hook called. A failing hook
// leaves its result in INOUTRES.
void REWRITE(TEXTREC& t);
void RESET(TEXTREC& t);
void CLOSE(TEXTREC& t);

// The first step of every write and of FLUSH: false when nothing may be
// written, because INOUTRES is already set or because the channel is not open
// for output (which sets 105 when it is open for input, else 103).
bool output_ready(TEXTREC& t);

// Flush as the stop sequence does it: the transfer hook, once output_ready.
void FLUSH(TEXTREC& t);

// Calls a hook and leaves a non-zero result in INOUTRES.
void call_hook(TextHook hook, TEXTREC& t);

}  // namespace console
