#include "console/number_reading.h"

#include "console/io_result.h"
#include "console/locale_settings.h"
#include "console/number_syntax.h"
#include "platform/code_page.h"
#include "platform/extended_real.h"

namespace console {
namespace {

bool buffer_empty(const TEXTREC& t) {
  return t.BUFPOS >= t.BUFEND;
}

bool is_separator(char16_t unit) {
  return unit <= 32;
}

// Passes over blank lines and collects the token after them. False when no
// token could be had: the read hook then left its I/O result, which stays the
// caller's to report instead of 106.
bool read_token(TEXTREC& t, WideToken& token) {
  if (buffer_empty(t)) call_hook(t.INOUTFUNC, t);
  IGNORESPACES(t);
  READNUMERIC(t, token);
  return INOUTRES == 0;
}

}  // namespace

bool NEXTCHAR(TEXTREC& t, WideToken& token) {
  if (buffer_empty(t)) return false;
  if (token.length < WideToken::kCapacity) {
    token.units[token.length++] = t.BUFPTR[t.BUFPOS];
  }
  ++t.BUFPOS;
  if (buffer_empty(t)) call_hook(t.INOUTFUNC, t);
  return true;
}

bool IGNORESPACES(TEXTREC& t) {
  WideToken blanks;  // collected as NEXTCHAR does it, and dropped
  while (!buffer_empty(t) && is_separator(t.BUFPTR[t.BUFPOS])) NEXTCHAR(t, blanks);
  return !buffer_empty(t);
}

void READNUMERIC(TEXTREC& t, WideToken& token) {
  while (token.length < WideToken::kCapacity && !buffer_empty(t) &&
         !is_separator(t.BUFPTR[t.BUFPOS])) {
    NEXTCHAR(t, token);
  }
}

ShortString narrow_token(const WideToken& token) {
  ShortString text;
  for (std::uint8_t k = 0; k < token.length; ++k)
    text.chars[k] = platform::wide_to_ansi(token.units[k]);
  text.length = token.length;
  return text;
}

void READINTEGER(TEXTREC& t, std::int32_t& value) {
  value = 0;
  if (INOUTRES != 0) return;
  WideToken token;
  if (!read_token(t, token)) return;
  const ShortString text = narrow_token(token);
  // An invalid token leaves the target as cleared above.
  if (!convert_integer_token(text.view(), value)) INOUTRES = kInvalidNumber;
}

void READREAL(TEXTREC& t, platform::ExtendedReal& value) {
  platform::real_clear(&value);
  if (INOUTRES != 0) return;
  WideToken token;
  if (!read_token(t, token)) return;
  ShortString text = narrow_token(token);
  if (DECIMALSEPARATOR != '.') {
    for (std::uint8_t k = 0; k < text.length; ++k) {
      if (text.chars[k] == DECIMALSEPARATOR) {
        text.chars[k] = '.';
        break;
      }
    }
  }
  // An invalid token leaves the target as cleared above.
  if (!convert_real_token(text.view(), value)) INOUTRES = kInvalidNumber;
}

void READLINEEND(TEXTREC& t) {
  if (INOUTRES != 0) return;
  if (buffer_empty(t)) call_hook(t.INOUTFUNC, t);
  // Units are taken here without NEXTCHAR: taking the line's own LF must not
  // ask for the next line.
  while (!buffer_empty(t)) {
    const char16_t unit = t.BUFPTR[t.BUFPOS++];
    if (unit == u'\n') return;
    if (unit == u'\r') {
      if (!buffer_empty(t) && t.BUFPTR[t.BUFPOS] == u'\n') ++t.BUFPOS;
      return;
    }
  }
}

}  // namespace console
