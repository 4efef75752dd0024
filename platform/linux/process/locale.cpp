// The user's numeric locale as the C library resolves LC_ALL, LC_NUMERIC and
// LANG, read without changing the process's own locale.
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace platform {

bool user_decimal_separator(char& separator) {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* text = nl_langinfo_l(RADIXCHAR, user);
  const bool one_byte = text && std::strlen(text) == 1;
  if (one_byte) separator = text[0];
  freelocale(user);
  return one_byte;
}

}  // namespace platform
