#include "console/locale_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace console {

char DECIMALSEPARATOR = '.';

void GETNUMBERSFORMATSETTINGS() {
  DECIMALSEPARATOR = '.';
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return;
  const char* separator = nl_langinfo_l(RADIXCHAR, user);
  if (separator && std::strlen(separator) == 1) DECIMALSEPARATOR = separator[0];
  freelocale(user);
}

}  // namespace console
