/*
 * Turns integers into text by peeling off digits; both decimal overloads share one loop over an
 * unsigned magnitude and a separate sign.
 */
#include "console/number_text.h"

namespace console {
namespace {

ShortString unsigned_text(std::uint32_t magnitude, bool negative) {
  char digits[10];
  int n = 0;
  // Testing last lets 0 yield one digit; 305 is stored as 5, 0, 3 and read back from the end.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString out;
  if (negative) out += "-";
  while (n > 0) out.append(std::string_view(&digits[--n], 1));
  return out;
}

}  // namespace

ShortString INT_STR(std::int32_t value) {
  // Negating in unsigned arithmetic keeps the most negative value exact.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  return unsigned_text(magnitude, value < 0);
}

ShortString INT_STR(std::uint32_t value) {
  return unsigned_text(value, false);
}

ShortString HEXSTR(std::uint64_t value, int digits) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  ShortString out;
  // A seventeenth digit would shift the 64-bit value by 64, which is undefined.
  if (digits > 16) digits = 16;
  for (int k = digits - 1; k >= 0; --k)
    out.append(std::string_view(&kHexDigits[(value >> (4 * k)) & 0xF], 1));
  return out;
}

}  // namespace console
