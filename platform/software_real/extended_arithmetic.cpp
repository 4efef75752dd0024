// Values are taken apart into a sign, an exponent and a significand whose top
// bit is set; a result is formed exactly (or with a sticky bit standing for
// everything below its 128 bits) and rounded once into the format it goes to.
//
// What the x87 does that IEEE 754 leaves open, as these functions do it:
// - Tininess is detected after rounding: a result that rounds up to the
//   smallest normal number raises only the inexact flag.
// - A masked underflow is flagged only when the result is tiny and inexact.
// - Denormal and pseudo-denormal operands (exponent 0) raise the
//   denormal-operand flag; other encodings the x87 no longer accepts
//   (unnormals, pseudo-infinities, pseudo-NaNs) are invalid operands.
// - A NaN result is the NaN operand made quiet; of two NaNs the quiet one, or
//   of two of the same kind the one with the larger significand (of equal
//   ones the positive one); an invalid
//   operation on numbers gives the "indefinite" NaN, negative with only the
//   quiet bit set.
#include "platform/software_real/extended_arithmetic.h"

#include <utility>

namespace platform::software_real {
namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr ExtendedReal kIndefinite = extended_from_parts(true, 0x7FFF, 0xC000000000000000);
constexpr std::uint64_t kDoubleSign = std::uint64_t{1} << 63;
constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kDoubleQuietBit = std::uint64_t{1} << 51;
constexpr int kDoubleBias = 1023;

enum class Kind { kZero, kNumber, kInfinity, kQuietNaN, kSignalingNaN, kUnsupported };

// A number is significand * 2^(exponent - 63), the significand's top bit set.
struct Parts {
  Kind kind;
  bool negative;
  bool denormal;
  int exponent;
  std::uint64_t significand;
};

int leading_zeros(std::uint64_t x) {
  return __builtin_clzll(x);
}

int leading_zeros(Wide x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(static_cast<std::uint64_t>(x));
}

Parts parts_of(ExtendedReal x) {
  Parts p{Kind::kNumber, extended_negative(x), false, 0, x.significand};
  const int biased = extended_biased_exponent(x);
  const bool integer_bit = (x.significand & kExtendedIntegerBit) != 0;
  if (biased == kExtendedSpecialExponent) {
    if (!integer_bit)
      p.kind = Kind::kUnsupported;
    else if ((x.significand << 1) == 0)
      p.kind = Kind::kInfinity;
    else
      p.kind = (x.significand & kQuietBit) != 0 ? Kind::kQuietNaN : Kind::kSignalingNaN;
    return p;
  }
  if (biased == 0) {
    if (x.significand == 0) {
      p.kind = Kind::kZero;
      return p;
    }
    // A pseudo-denormal (integer bit set) scales like a denormal.
    p.denormal = true;
    const int shift = leading_zeros(x.significand);
    p.significand = x.significand << shift;
    p.exponent = 1 - kExtendedBias - shift;
    return p;
  }
  if (!integer_bit) {
    p.kind = Kind::kUnsupported;
    return p;
  }
  p.exponent = biased - kExtendedBias;
  return p;
}

bool is_nan(const Parts& p) {
  return p.kind == Kind::kQuietNaN || p.kind == Kind::kSignalingNaN;
}

// A NaN or an encoding the x87 refuses among the operands: the result is a
// NaN, whatever the operation.
bool gives_nan(const Parts& pa, const Parts& pb) {
  return is_nan(pa) || is_nan(pb) || pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported;
}

ExtendedReal quiet(ExtendedReal nan) {
  nan.significand |= kQuietBit;
  return nan;
}

ExtendedReal infinity(bool negative) {
  return extended_from_parts(negative, kExtendedSpecialExponent, kExtendedIntegerBit);
}

ExtendedReal zero(bool negative) {
  return extended_from_parts(negative, 0, 0);
}

// The NaN result of an operation with at least one NaN operand, or of an
// unsupported operand, with the flags that raises.
ExtendedResult nan_result(ExtendedReal a, const Parts& pa, ExtendedReal b, const Parts& pb) {
  if (pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported)
    return {kIndefinite, kRealInvalid};
  const std::uint16_t flags =
      pa.kind == Kind::kSignalingNaN || pb.kind == Kind::kSignalingNaN ? kRealInvalid : 0;
  if (!is_nan(pb)) return {quiet(a), flags};
  if (!is_nan(pa)) return {quiet(b), flags};
  if (pa.kind != pb.kind) return {pa.kind == Kind::kQuietNaN ? a : b, flags};
  const std::uint64_t sa = a.significand & ~kQuietBit;
  const std::uint64_t sb = b.significand & ~kQuietBit;
  // Of equal significands the positive one.
  if (sa == sb) return {quiet(pa.negative && !pb.negative ? b : a), flags};
  return {quiet(sb > sa ? b : a), flags};
}

struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
};
constexpr Format kExtended{64, 1 - kExtendedBias, kExtendedBias};
constexpr Format kDouble{53, 1 - kDoubleBias, kDoubleBias};

// A rounded finite result: significand * 2^(exponent - precision + 1); a
// denormal has the smallest exponent and its top bit clear. `infinite` after
// an overflow.
struct Rounded {
  bool infinite;
  int exponent;
  std::uint64_t significand;
};

// Keeps the top `keep` bits of m (keep may be 0 or less), rounding to nearest
// even; the carry may give one bit more. Sets `inexact`.
Wide keep_top_bits(Wide m, int keep, bool& inexact) {
  const int drop = 128 - keep;
  Wide kept;
  bool half;
  bool below_half;
  if (drop > 128) {
    kept = 0;
    half = false;
    below_half = m != 0;
  } else if (drop == 128) {
    kept = 0;
    half = (m >> 127) != 0;
    below_half = (m << 1) != 0;
  } else {
    kept = m >> drop;
    half = ((m >> (drop - 1)) & 1) != 0;
    below_half = drop > 1 && (m << (129 - drop)) != 0;
  }
  inexact = half || below_half;
  if (half && (below_half || (kept & 1) != 0)) ++kept;
  return kept;
}

// Rounds m * 2^(exponent - 127) (m's top bit set; its lowest bit may stand
// for more bits below it) into the format.
Rounded round_into(const Format& f, int exponent, Wide m, std::uint16_t& flags) {
  bool inexact = false;
  Rounded r{false, exponent, 0};
  if (exponent < f.min_exponent) {
    // Tiny unless the rounding at full precision would carry it up to the
    // smallest normal number.
    bool unused;
    const Wide unbounded = keep_top_bits(m, f.precision, unused);
    const bool tiny = exponent < f.min_exponent - 1 || (unbounded >> f.precision) == 0;
    r.significand = static_cast<std::uint64_t>(
        keep_top_bits(m, f.precision - (f.min_exponent - exponent), inexact));
    r.exponent = f.min_exponent;
    if (inexact) flags |= kRealInexact;
    if (tiny && inexact) flags |= kRealUnderflow;
    return r;
  }
  Wide kept = keep_top_bits(m, f.precision, inexact);
  if ((kept >> f.precision) != 0) {
    kept >>= 1;
    ++r.exponent;
  }
  r.significand = static_cast<std::uint64_t>(kept);
  if (inexact) flags |= kRealInexact;
  if (r.exponent > f.max_exponent) {
    flags |= kRealOverflow | kRealInexact;
    r.infinite = true;
  }
  return r;
}

ExtendedReal pack_extended(bool negative, const Rounded& r) {
  if (r.infinite) return infinity(negative);
  const bool normal = (r.significand & kExtendedIntegerBit) != 0;
  return extended_from_parts(
      negative, normal ? static_cast<std::uint16_t>(r.exponent + kExtendedBias) : 0, r.significand);
}

ExtendedResult finish(bool negative, int exponent, Wide m, std::uint16_t flags) {
  const Rounded r = round_into(kExtended, exponent, m, flags);
  return {pack_extended(negative, r), flags};
}

std::uint16_t denormal_flags(const Parts& pa, const Parts& pb) {
  return pa.denormal || pb.denormal ? kRealDenormal : 0;
}

ExtendedResult add_parts(ExtendedReal a, Parts pa, ExtendedReal b, Parts pb) {
  if (gives_nan(pa, pb)) return nan_result(a, pa, b, pb);
  const std::uint16_t flags = denormal_flags(pa, pb);
  if (pa.kind == Kind::kInfinity || pb.kind == Kind::kInfinity) {
    if (pa.kind == Kind::kInfinity && pb.kind == Kind::kInfinity && pa.negative != pb.negative)
      return {kIndefinite, static_cast<std::uint16_t>(flags | kRealInvalid)};
    return {infinity(pa.kind == Kind::kInfinity ? pa.negative : pb.negative), flags};
  }
  if (pa.kind == Kind::kZero && pb.kind == Kind::kZero)
    return {zero(pa.negative && pb.negative), flags};
  if (pb.kind == Kind::kZero)
    return finish(pa.negative, pa.exponent, Wide{pa.significand} << 64, flags);
  if (pa.kind == Kind::kZero)
    return finish(pb.negative, pb.exponent, Wide{pb.significand} << 64, flags);

  if (pa.exponent < pb.exponent || (pa.exponent == pb.exponent && pa.significand < pb.significand))
    std::swap(pa, pb);
  Wide ma = Wide{pa.significand} << 64;
  Wide mb = Wide{pb.significand} << 64;
  const int distance = pa.exponent - pb.exponent;
  if (distance >= 128) {
    mb = 1;
  } else if (distance > 0) {
    const bool lost = (mb << (128 - distance)) != 0;
    mb = (mb >> distance) | (lost ? 1 : 0);
  }
  int exponent = pa.exponent;
  Wide m;
  if (pa.negative == pb.negative) {
    m = ma + mb;
    if (m < ma) {  // carried out of the top bit
      m = (m >> 1) | (m & 1) | (Wide{1} << 127);
      ++exponent;
    }
  } else {
    m = ma - mb;
    if (m == 0) return {zero(false), flags};
    const int shift = leading_zeros(m);
    m <<= shift;
    exponent -= shift;
  }
  return finish(pa.negative, exponent, m, flags);
}

}  // namespace

ExtendedResult add(ExtendedReal a, ExtendedReal b) {
  return add_parts(a, parts_of(a), b, parts_of(b));
}

ExtendedResult add_double(ExtendedReal a, std::uint64_t b) {
  // The double as an operand: a NaN keeps its kind, for the choice between two
  // NaNs; a denormal counts as a denormal operand, found after the NaNs.
  const ExtendedResult widened = load_double(b);
  Parts pb = parts_of(widened.value);
  const bool signaling = (widened.flags & kRealInvalid) != 0;
  ExtendedReal operand = widened.value;
  if (signaling) {
    pb.kind = Kind::kSignalingNaN;
    operand.significand &= ~kQuietBit;
  }
  pb.denormal = (widened.flags & kRealDenormal) != 0;
  return add_parts(a, parts_of(a), operand, pb);
}

ExtendedResult subtract(ExtendedReal a, ExtendedReal b) {
  Parts pb = parts_of(b);
  // The subtrahend's sign turns for numbers; a NaN keeps its own.
  if (!gives_nan(pb, pb)) {
    pb.negative = !pb.negative;
    b.sign_exponent ^= 0x8000;
  }
  return add_parts(a, parts_of(a), b, pb);
}

ExtendedResult multiply(ExtendedReal a, ExtendedReal b) {
  const Parts pa = parts_of(a);
  const Parts pb = parts_of(b);
  if (gives_nan(pa, pb)) return nan_result(a, pa, b, pb);
  const bool negative = pa.negative != pb.negative;
  const std::uint16_t flags = denormal_flags(pa, pb);
  if (pa.kind == Kind::kInfinity || pb.kind == Kind::kInfinity) {
    if (pa.kind == Kind::kZero || pb.kind == Kind::kZero)
      return {kIndefinite, static_cast<std::uint16_t>(flags | kRealInvalid)};
    return {infinity(negative), flags};
  }
  if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) return {zero(negative), flags};
  Wide m = Wide{pa.significand} * pb.significand;
  int exponent = pa.exponent + pb.exponent + 1;
  if ((m >> 127) == 0) {
    m <<= 1;
    --exponent;
  }
  return finish(negative, exponent, m, flags);
}

ExtendedResult divide(ExtendedReal a, ExtendedReal b) {
  const Parts pa = parts_of(a);
  const Parts pb = parts_of(b);
  if (gives_nan(pa, pb)) return nan_result(a, pa, b, pb);
  const bool negative = pa.negative != pb.negative;
  std::uint16_t flags = denormal_flags(pa, pb);
  if (pa.kind == Kind::kInfinity) {
    if (pb.kind == Kind::kInfinity)
      return {kIndefinite, static_cast<std::uint16_t>(flags | kRealInvalid)};
    return {infinity(negative), flags};
  }
  if (pb.kind == Kind::kInfinity) return {zero(negative), flags};
  if (pb.kind == Kind::kZero) {
    if (pa.kind == Kind::kZero)
      return {kIndefinite, static_cast<std::uint16_t>(flags | kRealInvalid)};
    // Division by zero is found before a denormal dividend is.
    return {infinity(negative), kRealZeroDivide};
  }
  if (pa.kind == Kind::kZero) return {zero(negative), flags};
  // 65 quotient bits and the remainder decide the rounding.
  const Wide dividend = Wide{pa.significand} << 64;
  Wide quotient = dividend / pb.significand;
  Wide remainder = dividend % pb.significand;
  int exponent = pa.exponent - pb.exponent;
  if ((quotient >> 64) == 0) {
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= pb.significand) {
      quotient |= 1;
      remainder -= pb.significand;
    }
    --exponent;
  }
  const Wide m = (quotient << 63) | (remainder != 0 ? 1 : 0);
  return finish(negative, exponent, m, flags);
}

ExtendedResult load_double(std::uint64_t bits) {
  const bool negative = (bits & kDoubleSign) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & kDoubleFraction;
  if (biased == 0x7FF) {
    if (fraction == 0) return {infinity(negative), 0};
    const bool signaling = (fraction & kDoubleQuietBit) == 0;
    const ExtendedReal nan = extended_from_parts(
        negative, kExtendedSpecialExponent, kExtendedIntegerBit | kQuietBit | (fraction << 11));
    return {nan, static_cast<std::uint16_t>(signaling ? kRealInvalid : 0)};
  }
  if (biased == 0) {
    if (fraction == 0) return {zero(negative), 0};
    const int shift = leading_zeros(fraction);
    const int exponent = 1 - kDoubleBias - (shift - 11);
    return {extended_from_parts(negative, static_cast<std::uint16_t>(exponent + kExtendedBias),
                                fraction << shift),
            kRealDenormal};
  }
  return {extended_from_parts(negative,
                              static_cast<std::uint16_t>(biased - kDoubleBias + kExtendedBias),
                              kExtendedIntegerBit | (fraction << 11)),
          0};
}

StoreResult store_double_in_mode(ExtendedReal value, std::uint16_t control) {
  const DoubleResult stored = store_double(value);
  const std::uint16_t unmasked = stored.flags & ~control & kRealExceptions;
  // An unmasked exception other than inexact stops the store before it
  // writes, and before the inexact result is flagged.
  constexpr std::uint16_t kStopping =
      kRealInvalid | kRealDenormal | kRealZeroDivide | kRealOverflow | kRealUnderflow;
  if ((unmasked & kStopping) != 0)
    return {0, false, static_cast<std::uint16_t>(stored.flags & kStopping)};
  return {stored.bits, true, stored.flags};
}

DoubleResult store_double(ExtendedReal value) {
  const Parts p = parts_of(value);
  const std::uint64_t sign = p.negative ? kDoubleSign : 0;
  constexpr std::uint64_t kDoubleSpecial = std::uint64_t{0x7FF} << 52;
  switch (p.kind) {
    case Kind::kUnsupported:
      return {kDoubleSign | kDoubleSpecial | kDoubleQuietBit, kRealInvalid};
    case Kind::kQuietNaN:
    case Kind::kSignalingNaN:
      return {
          sign | kDoubleSpecial | kDoubleQuietBit | ((value.significand >> 11) & kDoubleFraction),
          static_cast<std::uint16_t>(p.kind == Kind::kSignalingNaN ? kRealInvalid : 0)};
    case Kind::kInfinity:
      return {sign | kDoubleSpecial, 0};
    case Kind::kZero:
      return {sign, 0};
    case Kind::kNumber:
      break;
  }
  std::uint16_t flags = 0;
  const Rounded r = round_into(kDouble, p.exponent, Wide{p.significand} << 64, flags);
  if (r.infinite) return {sign | kDoubleSpecial, flags};
  const bool normal = (r.significand >> 52) != 0;
  const std::uint64_t biased = normal ? static_cast<std::uint64_t>(r.exponent + kDoubleBias) : 0;
  return {sign | (biased << 52) | (r.significand & kDoubleFraction), flags};
}

ExtendedReal from_integer(std::int32_t value) {
  if (value == 0) return kExtendedZero;
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
               : static_cast<std::uint64_t>(value);
  const int shift = leading_zeros(magnitude);
  return extended_from_parts(negative, static_cast<std::uint16_t>(kExtendedBias + 63 - shift),
                             magnitude << shift);
}

}  // namespace platform::software_real
