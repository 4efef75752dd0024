#include "console/real_text.h"

#include <algorithm>
#include <cstring>

#include "console/locale_settings.h"
#include "console/text_output.h"

// Every text is the exact decimal value of the argument, rounded once, half
// away from zero, at the place its form asks for. So values just below a power
// of ten keep their own digits (999999999999999.4 gives 999999999999999,
// 9999999999999994 gives 9999999999999994), and the 16th digit of very large
// magnitudes is the exactly rounded one: no tolerance and no repeated
// division by ten come into it.

namespace console {
namespace {

constexpr int kExponentBias = platform::kExtendedBias;
constexpr std::uint16_t kSpecialExponent = platform::kExtendedSpecialExponent;
constexpr std::uint32_t kChunk = 1000000000;  // nine decimal digits
constexpr int kChunkDigits = 9;

// Room for the exact digits: an extended magnitude below 2^16384 has at most
// 4933 integer digits, and the first significant digit of the smallest one is
// the 4951st after the point.
constexpr int kMaxDigits = 5120;
// 32-bit limbs for the integer part (below 2^16384) or the fraction (at most
// 16445 bits after the point), with room for a shifted 64-bit significand.
constexpr int kLimbs = 520;

// The fixed form holds decimal exponents up to 35; above, the scientific one.
constexpr int kMaxFixedExponent = 35;
// A fixed text is a sign, up to 36 integer digits, "." and the decimals, and
// has to fit a ShortString.
constexpr int kMaxDecimals = 255 - (1 + kMaxFixedExponent + 1 + 1);

struct ExtendedBits {
  bool negative;
  std::uint16_t exponent;     // biased, 15 bits
  std::uint64_t significand;  // with its explicit integer bit
};

ExtendedBits bits_of(platform::ExtendedReal value) {
  return {platform::extended_negative(value), platform::extended_biased_exponent(value),
          value.significand};
}

// Decimal digits of a magnitude, most significant first: `point` integer
// digits (none for a magnitude below 1), then fraction digits. Places at and
// beyond `count` are zeros.
struct DecimalDigits {
  std::uint8_t digit[kMaxDigits];
  int count = 0;
  int point = 0;
};

int digit_at(const DecimalDigits& x, int index) {
  return index >= 0 && index < x.count ? x.digit[index] : 0;
}

int first_significant(const DecimalDigits& x) {
  for (int k = 0; k < x.count; ++k)
    if (x.digit[k] != 0) return k;
  return -1;
}

// Stores `value` shifted left by `bit` bits into limbs that are zero there.
void put_shifted(std::uint32_t* limb, std::uint64_t value, int bit) {
  const int word = bit / 32;
  const int shift = bit % 32;
  const std::uint64_t low = value << shift;
  const std::uint64_t high = shift == 0 ? 0 : value >> (64 - shift);
  limb[word] = static_cast<std::uint32_t>(low);
  limb[word + 1] = static_cast<std::uint32_t>(low >> 32);
  limb[word + 2] = static_cast<std::uint32_t>(high);
}

// Appends the digits of the integer held in `size` limbs (least significant
// first), without leading zeros; the limbs are used up.
void append_integer(std::uint32_t* limb, int size, DecimalDigits& x) {
  while (size > 0 && limb[size - 1] == 0) --size;
  std::uint32_t chunk[kMaxDigits / kChunkDigits + 1];
  int chunks = 0;
  while (size > 0) {
    std::uint64_t remainder = 0;
    for (int k = size - 1; k >= 0; --k) {
      const std::uint64_t current = (remainder << 32) | limb[k];
      limb[k] = static_cast<std::uint32_t>(current / kChunk);
      remainder = current % kChunk;
    }
    while (size > 0 && limb[size - 1] == 0) --size;
    chunk[chunks++] = static_cast<std::uint32_t>(remainder);
  }
  for (int c = chunks - 1; c >= 0; --c) {
    std::uint32_t scale = kChunk / 10;
    for (int k = 0; k < kChunkDigits; ++k, scale /= 10) {
      const auto d = static_cast<std::uint8_t>(chunk[c] / scale % 10);
      if (x.count == 0 && d == 0) continue;
      x.digit[x.count++] = d;
    }
  }
  x.point = x.count;
}

// Appends the digits of the fraction limbs / 2^(32 * size), nine at a time,
// until the fraction is used up or enough digits are there: `max_fraction`
// after the point or `max_significant` in all.
void append_fraction(std::uint32_t* limb, int size, int max_fraction, int max_significant,
                     DecimalDigits& x) {
  // Each step multiplies by 10^9, a multiple of 2^9, so zero limbs gather at
  // the bottom and need not be multiplied again.
  int low = 0;
  while (low < size && limb[low] == 0) ++low;
  int significant = x.count;
  int fraction = 0;
  while (low < size && fraction < max_fraction && significant < max_significant &&
         x.count + kChunkDigits < kMaxDigits) {
    std::uint64_t carry = 0;
    for (int k = low; k < size; ++k) {
      const std::uint64_t current = std::uint64_t{limb[k]} * kChunk + carry;
      limb[k] = static_cast<std::uint32_t>(current);
      carry = current >> 32;
    }
    std::uint32_t scale = kChunk / 10;
    for (int k = 0; k < kChunkDigits; ++k, scale /= 10) {
      const auto d = static_cast<std::uint8_t>(carry / scale % 10);
      if (significant > 0 || d != 0) ++significant;
      x.digit[x.count++] = d;
    }
    fraction += kChunkDigits;
    while (low < size && limb[low] == 0) ++low;
  }
}

// The exact digits of significand * 2^exponent: all integer digits and as many
// fraction digits as the limits ask for (it may give up to eight more).
DecimalDigits expand(std::uint64_t significand, int exponent, int max_fraction,
                     int max_significant) {
  DecimalDigits x;
  std::uint32_t limb[kLimbs] = {};
  if (exponent >= 0) {
    put_shifted(limb, significand, exponent);
    append_integer(limb, exponent / 32 + 3, x);
    return x;
  }
  const int fraction_bits = -exponent;
  const std::uint64_t integer = fraction_bits < 64 ? significand >> fraction_bits : 0;
  const std::uint64_t fraction =
      fraction_bits < 64 ? significand & ((std::uint64_t{1} << fraction_bits) - 1) : significand;
  put_shifted(limb, integer, 0);
  append_integer(limb, 3, x);
  // Aligned so that the point lies on a limb boundary.
  const int size = (fraction_bits + 31) / 32;
  limb[0] = limb[1] = limb[2] = 0;
  put_shifted(limb, fraction, size * 32 - fraction_bits);
  append_fraction(limb, size, max_fraction, max_significant, x);
  return x;
}

// Keeps the places before `keep` and adds one in the last of them when the
// place at `keep` holds 5 or more (the exact value's remaining part is then at
// least half of that unit). A carry out of the first place adds a digit.
void round_half_up(DecimalDigits& x, int keep) {
  if (keep >= x.count) return;
  const bool up = x.digit[keep] >= 5;
  x.count = keep;
  if (!up) return;
  int k = keep - 1;
  while (k >= 0 && x.digit[k] == 9) x.digit[k--] = 0;
  if (k >= 0) {
    ++x.digit[k];
    return;
  }
  std::memmove(x.digit + 1, x.digit, static_cast<std::size_t>(x.count));
  x.digit[0] = 1;
  ++x.count;
  ++x.point;
}

int significant_digits(REAL_TYPE real_type) {
  switch (real_type) {
    case RT_S32REAL:
      return 9;
    case RT_S80REAL:
      return 19;
    case RT_S64REAL:
    default:
      return 16;
  }
}

class TextBuilder {
 public:
  void put(char c) { chars_[length_++] = c; }
  void put_digit(int d) { put(static_cast<char>('0' + d)); }
  ShortString text() const { return ShortString(std::string_view(chars_, length_)); }

 private:
  char chars_[256];
  std::size_t length_ = 0;
};

ShortString fixed_text(bool negative, const DecimalDigits& x, int decimals) {
  TextBuilder b;
  if (negative) b.put('-');
  if (x.point == 0) b.put('0');
  for (int k = 0; k < x.point; ++k) b.put_digit(digit_at(x, k));
  if (decimals > 0) {
    b.put('.');
    for (int k = x.point; k < x.point + decimals; ++k) b.put_digit(digit_at(x, k));
  }
  return b.text();
}

ShortString scientific_text(bool negative, const DecimalDigits& x, int digits) {
  const int lead = first_significant(x);
  const int exponent = lead < 0 ? 0 : x.point - 1 - lead;
  TextBuilder b;
  b.put(negative ? '-' : ' ');
  b.put_digit(lead < 0 ? 0 : digit_at(x, lead));
  b.put('.');
  for (int k = 1; k < digits; ++k) b.put_digit(lead < 0 ? 0 : digit_at(x, lead + k));
  b.put('E');
  b.put(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 1000) b.put_digit(magnitude / 1000);
  b.put_digit(magnitude / 100 % 10);
  b.put_digit(magnitude / 10 % 10);
  b.put_digit(magnitude % 10);
  return b.text();
}

ShortString unpadded_text(std::int32_t decimals, platform::ExtendedReal value,
                          REAL_TYPE real_type) {
  const ExtendedBits bits = bits_of(value);
  if (bits.exponent == kSpecialExponent) {
    // The fraction is what follows the explicit integer bit.
    if ((bits.significand << 1) != 0) return ShortString("Nan");
    return ShortString(bits.negative ? "-Inf" : "+Inf");
  }
  // A biased exponent of 0 (zero and denormals) scales like 1.
  const int exponent = std::max<int>(bits.exponent, 1) - kExponentBias - 63;
  const int digits = significant_digits(real_type);
  if (decimals >= 0) {
    const int f = std::min<std::int32_t>(decimals, kMaxDecimals);
    DecimalDigits x = expand(bits.significand, exponent, f + 1, digits + 1);
    const int lead = first_significant(x);
    round_half_up(x, lead < 0 ? x.point + f : std::min(x.point + f, lead + digits));
    if (x.point - 1 <= kMaxFixedExponent) return fixed_text(bits.negative, x, f);
    // Here the integer part alone was rounded to `digits` significant digits,
    // just as the scientific form needs.
    return scientific_text(bits.negative, x, digits);
  }
  DecimalDigits x = expand(bits.significand, exponent, kMaxDigits, digits + 1);
  const int lead = first_significant(x);
  if (lead >= 0) round_half_up(x, lead + digits);
  return scientific_text(bits.negative, x, digits);
}

}  // namespace

ShortString STR_REAL(std::int32_t len, std::int32_t f, platform::ExtendedReal d,
                     REAL_TYPE real_type) {
  const ShortString text = unpadded_text(f, d, real_type);
  const std::int32_t field = std::min<std::int32_t>(len, sizeof text.chars);
  if (field <= text.length) return text;
  ShortString padded;
  const auto blanks = static_cast<std::size_t>(field - text.length);
  std::memset(padded.chars, ' ', blanks);
  padded.length = static_cast<std::uint8_t>(blanks);
  padded.append(text);
  return padded;
}

void WRITEREAL(REAL_TYPE real_type, std::int32_t decimals, std::int32_t width, TEXTREC& t,
               platform::ExtendedReal value) {
  if (!output_ready(t)) return;
  ShortString text = STR_REAL(width, decimals, value, real_type);
  if (DECIMALSEPARATOR != '.') {
    if (void* dot = std::memchr(text.chars, '.', text.length))
      *static_cast<char*>(dot) = DECIMALSEPARATOR;
  }
  // Blanks beyond a ShortString's room come from here.
  put_padded(t, width, text.view());
}

}  // namespace console
