// What the user's locale says about numbers.
#pragma once

namespace platform {

// The decimal separator of the user's numeric locale, when it is one byte
// long; false when the locale cannot be read or its separator is longer.
bool user_decimal_separator(char& separator);

}  // namespace platform
