// The user's numeric locale, as far as the console layer reads it: its
// decimal separator.
#pragma once

namespace platform {

// The decimal separator of the user's numeric locale (on Linux as the C
// library resolves LC_ALL, LC_NUMERIC and LANG; on Windows the thread's
// locale), read without changing the process's own locale; 0 when the locale
// is unknown or its separator is not one byte.
char user_decimal_separator();

}  // namespace platform
