// Decimal and hexadecimal texts of integers.
#pragma once

#include <cstdint>

#include "console/short_string.h"

namespace console {

// Decimal text: "-" before the digits of a negative value, no leading zeros.
ShortString INT_STR(std::int32_t value);
ShortString INT_STR(std::uint32_t value);

// Exactly `digits` upper-case hexadecimal digits of the value's low 4*digits
// bits, with leading zeros.
ShortString HEXSTR(std::uint64_t value, int digits);

}  // namespace console
