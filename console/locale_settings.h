// The decimal separator of the user's locale, read once at start-up.
#pragma once

namespace console {

// "." unless the locale gives another one-byte separator.
extern char DECIMALSEPARATOR;

// Reads the separator of the user's numeric locale (platform/locale.h) without
// changing the process's own locale. A separator longer than one byte gives
// ".".
void GETNUMBERSFORMATSETTINGS();

}  // namespace console
