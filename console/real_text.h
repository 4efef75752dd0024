// The text of a real in a field, and the item write that puts it into a text
// channel. The digits are those of the argument's exact value: every binary
// floating-point number has a finite decimal expansion, so the text is made
// by exact integer arithmetic on its bit pattern and rounded half away from
// zero where the form asks for it. No floating-point operation is made, so a
// NaN or an infinity cannot raise an unmasked exception here.
#pragma once

#include <cstdint>

#include "console/short_string.h"
#include "console/text_channel.h"
#include "platform/extended_real.h"

namespace console {

// The type a real had before it was widened to extended for the write; it
// decides how many significant digits the text shows.
enum REAL_TYPE : std::uint8_t {
  RT_S32REAL = 0,  // single: 9 significant digits
  RT_S64REAL = 1,  // double: 16 significant digits
  RT_S80REAL = 2,  // extended: 19 significant digits
};

// Text of `d` in a field of `len` characters with `f` decimals, padded on the
// left with blanks and never cut.
//
// With f = 0 (the form the program writes) the magnitude rounds half up to a
// whole number while it has at most as many integer digits as the type has
// significant digits; beyond that its significant digits are kept, rounded by
// the next digit, and the remaining integer places are zeros. A rounded value
// with a decimal exponent up to 35 is written as its digits with "-" before a
// negative one (negative zero included); above 35 it takes the scientific form
// " d.dddddddddddddddE+eee", a blank or "-" in front. NaN gives "Nan",
// infinities "+Inf" and "-Inf".
//
// Other decimal counts, which the program never uses:
// - f > 0: the same fixed form with f digits after ".", rounded half away from
//   zero at the f-th decimal or at the last significant digit, whichever comes
//   first (later places are zeros); f is capped at 217 so that the text fits a
//   ShortString. Above exponent 35 the scientific form, as with f = 0.
// - f < 0: always the scientific form, with "E-" for negative exponents and
//   " 0.000000000000000E+000" for zero.
// Exponents of four digits (extended values only) are written in full.
//
// The value is taken exactly as it arrives: a double widened to extended is
// the double itself. The blanks go only as far as a ShortString's 255
// characters; WRITEREAL adds any further ones.
ShortString STR_REAL(std::int32_t len, std::int32_t f, platform::ExtendedReal d,
                     REAL_TYPE real_type);

// Item write of a real: STR_REAL's text with DECIMALSEPARATOR in place of its
// first ".", written as an integer's text is (nothing while INOUTRES is set,
// 105 or 103 when the channel is not open for output).
void WRITEREAL(REAL_TYPE real_type, std::int32_t decimals, std::int32_t width, TEXTREC& t,
               platform::ExtendedReal value);

}  // namespace console
