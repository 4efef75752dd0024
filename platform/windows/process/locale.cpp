// The separator of the thread's locale, read into a two-byte buffer: a
// separator of more than one character does not fit, and the call fails.
#include "platform/locale.h"

#include <windows.h>

namespace platform {

bool user_decimal_separator(char& separator) {
  char buffer[2] = {};
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer) <= 0) return false;
  separator = buffer[0];
  return true;
}

}  // namespace platform
