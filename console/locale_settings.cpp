/*
 * Stores the platform's decimal separator for READREAL and WRITEREAL, with '.' replacing a zero
 * result.
 */
#include "console/locale_settings.h"

#include "platform/decimal_separator.h"

namespace console {

char DECIMALSEPARATOR = '.';

void GETNUMBERSFORMATSETTINGS() {
  const char separator = platform::user_decimal_separator();
  DECIMALSEPARATOR = separator != 0 ? separator : '.';
}

}  // namespace console
