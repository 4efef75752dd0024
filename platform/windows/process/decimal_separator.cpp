// The separator of the thread's locale, read into a two-byte buffer: a
// separator of more than one character does not fit, and the call fails.
#include "platform/decimal_separator.h"

#include <windows.h>

namespace platform {

char user_decimal_separator() {
  char buffer[2] = {};
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer) <= 0) return 0;
  return buffer[0];
}

}  // namespace platform
