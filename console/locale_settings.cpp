#include "console/locale_settings.h"

#include "platform/locale.h"

namespace console {

char DECIMALSEPARATOR = '.';

void GETNUMBERSFORMATSETTINGS() {
  DECIMALSEPARATOR = '.';
  char separator = '.';
  if (platform::user_decimal_separator(separator)) DECIMALSEPARATOR = separator;
}

}  // namespace console
