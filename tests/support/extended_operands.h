// Operands for holding the software arithmetic against the x87: the edges of
// the extended and the double format, and random values drawn towards them
// (exponents at the ends of the range, significands that make ties and
// carries, pairs whose exponents lie close enough for the rounding to
// matter).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/extended_real.h"

namespace extended_operands {

using platform::ExtendedReal;

inline ExtendedReal parts(std::uint16_t sign_exponent, std::uint64_t significand) {
  return ExtendedReal{significand, sign_exponent};
}

inline std::vector<ExtendedReal> edge_values() {
  const std::uint64_t j = platform::kExtendedIntegerBit;
  const std::uint64_t significands[] = {j,
                                        j | 1,
                                        ~std::uint64_t{0},
                                        j | (std::uint64_t{1} << 62),
                                        j | 0x400,           // a double's tie
                                        j | 0xC00,           // a double's tie, odd
                                        j | 0x3FF,           // just below a double's tie
                                        0xFFFFFFFFFFFFF800,  // rounds up to a double's carry
                                        0xA000000000000000};
  std::vector<ExtendedReal> v;
  for (std::uint16_t sign : {0x0000, 0x8000}) {
    v.push_back(parts(sign, 0));                            // zero
    v.push_back(parts(sign | 0x7FFF, j));                   // infinity
    v.push_back(parts(sign | 0x7FFF, 0xC000000000000000));  // quiet NaN
    v.push_back(parts(sign | 0x7FFF, 0xC000000000000001));  // quiet NaN, payload
    v.push_back(parts(sign | 0x7FFF, 0xA000000000000000));  // signalling NaN
    v.push_back(parts(sign | 0x7FFF, 0x8000000000000001));  // signalling NaN, payload
    v.push_back(parts(sign | 0x7FFF, 0x4000000000000000));  // pseudo-NaN
    v.push_back(parts(sign | 0x7FFF, 0));                   // pseudo-infinity
    v.push_back(parts(sign | 0x0000, 1));                   // smallest denormal
    v.push_back(parts(sign | 0x0000, 0x7FFFFFFFFFFFFFFF));  // largest denormal
    v.push_back(parts(sign | 0x0000, 0x4000000000000000));
    v.push_back(parts(sign | 0x0000, j));                   // pseudo-denormal
    v.push_back(parts(sign | 0x0001, j));                   // smallest normal
    v.push_back(parts(sign | 0x0001, 0x4000000000000000));  // unnormal
    v.push_back(parts(sign | 0x7FFE, ~std::uint64_t{0}));   // largest normal
    for (std::uint16_t exponent : {0x0002, 0x3BCD, 0x3BCC, 0x3C00, 0x3C01, 0x3FFF, 0x4000, 0x43FE,
                                   0x43FF, 0x7FFD})  // double's ends at 3BCD..43FE
      for (std::uint64_t s : significands) v.push_back(parts(sign | exponent, s));
  }
  return v;
}

inline std::vector<std::uint64_t> edge_doubles() {
  std::vector<std::uint64_t> v;
  for (std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << 63})
    for (std::uint64_t bits :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x000FFFFFFFFFFFFF},
          std::uint64_t{0x0008000000000000}, std::uint64_t{0x0010000000000000},
          std::uint64_t{0x3FF0000000000000}, std::uint64_t{0x7FEFFFFFFFFFFFFF},
          std::uint64_t{0x7FF0000000000000}, std::uint64_t{0x7FF8000000000000},
          std::uint64_t{0x7FF8000000000001}, std::uint64_t{0x7FF4000000000000},
          std::uint64_t{0x7FF0000000000001}})
      v.push_back(sign | bits);
  return v;
}

// A value drawn towards the edges; `near` gives an exponent to stay close to
// (its pair's), or none.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }

  ExtendedReal value(const ExtendedReal* near = nullptr) {
    const std::uint64_t kind = rng_() % 16;
    const std::uint16_t sign = (rng_() & 1) != 0 ? 0x8000 : 0;
    if (kind == 0) {
      const std::vector<ExtendedReal>& edges = edge_list();
      return edges[rng_() % edges.size()];
    }
    if (kind == 1) return parts(static_cast<std::uint16_t>(rng_()), rng_());  // any encoding
    if (kind == 2) return parts(sign, rng_() >> (rng_() % 64));               // denormal
    std::uint64_t significand = rng_() | platform::kExtendedIntegerBit;
    // Low bits that make ties and carries in either format.
    switch (rng_() % 6) {
      case 0:
        significand &= ~std::uint64_t{0} << (rng_() % 64);
        break;
      case 1:
        significand |= ~(~std::uint64_t{0} << (rng_() % 64));
        break;
      case 2:
        significand = (significand & ~std::uint64_t{0x7FF}) | 0x400;
        break;
      default:
        break;
    }
    int exponent;
    if (near != nullptr && kind < 12) {
      const int base = platform::extended_biased_exponent(*near);
      exponent = base + static_cast<int>(rng_() % 141) - 70;
    } else if (kind < 14) {
      // Near either end of the range or of a double's.
      const int ends[] = {1, 0x7FFE, 0x3C01, 0x43FE, 0x3FFF};
      exponent = ends[rng_() % 5] + static_cast<int>(rng_() % 81) - 40;
    } else {
      exponent = static_cast<int>(rng_() % 0x7FFF);
    }
    if (exponent < 1) exponent = 1;
    if (exponent > 0x7FFE) exponent = 0x7FFE;
    return parts(static_cast<std::uint16_t>(sign | exponent), significand);
  }

  std::uint64_t double_bits() {
    switch (rng_() % 4) {
      case 0: {
        const std::vector<std::uint64_t> edges = edge_doubles();
        return edges[rng_() % edges.size()];
      }
      case 1:
        return (rng_() & (std::uint64_t{1} << 63)) | (rng_() >> (12 + rng_() % 52));  // denormal
      default:
        return rng_();
    }
  }

 private:
  static const std::vector<ExtendedReal>& edge_list() {
    static const std::vector<ExtendedReal> edges = edge_values();
    return edges;
  }
  std::mt19937_64 rng_;
};

}  // namespace extended_operands
