#include "platform/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

// The name newlocale() takes for "": the first of the variables that is set
// and not empty, "C" when none is.
const char* numeric_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name && *name) return name;
  }
  return "C";
}

// The C locale writes numbers with "." whatever its code set. Told by name, it
// needs no lookup: looking it up would map the locale archive and the
// character set tables, which cost the program more pages than anything else
// it does before its first prompt.
bool is_c_locale(const char* name) {
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

char user_decimal_separator() {
  if (is_c_locale(numeric_locale_name())) return '.';
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return 0;
  const char* separator = nl_langinfo_l(RADIXCHAR, user);
  const char result = separator && std::strlen(separator) == 1 ? separator[0] : 0;
  freelocale(user);
  return result;
}

}  // namespace platform
