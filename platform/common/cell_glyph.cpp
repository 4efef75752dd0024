#include "platform/cell_glyph.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace platform {
namespace {

struct UnitRange {
  char16_t first;
  char16_t last;
};

// Units above U+007F that are not sent as themselves. Taken from the Unicode
// character database (14.0), merged across unassigned code points:
// - East Asian Width W and F: two columns wide;
// - categories Cc (C1 controls, which some terminals obey even in UTF-8), Cs
//   (surrogates: a cell holds one unit, so a surrogate in it is always alone),
//   Mn and Me (combining marks: no column of their own), Cf, Zl and Zp
//   (invisible formatting);
// - whole blocks of scripts whose marks combine with their neighbours or whose
//   spacing marks terminals disagree about: Hebrew to Sinhala, Tibetan and
//   Myanmar, Tagalog to the Vedic extensions, Syloti Nagri to Meetei Mayek,
//   and the medial and final Hangul jamo.
// A width that depends on the terminal's guess is a cursor that drifts away
// from the text, so the table errs on the side of the substitute.
constexpr UnitRange kSubstituted[] = {
    {0x0080, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x0DF4},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECD}, {0x0F00, 0x109F}, {0x1100, 0x11FF}, {0x135D, 0x135F}, {0x1700, 0x1CFA},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20F0},
    {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693},
    {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE},
    {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA},
    {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
    {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0},
    {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2CEF, 0x2CF1},
    {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x2E80, 0x303E}, {0x3041, 0x3247}, {0x3250, 0x4DBF},
    {0x4E00, 0xA4C6}, {0xA66F, 0xA672}, {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1},
    {0xA800, 0xDFFF}, {0xF900, 0xFAD9}, {0xFB1E, 0xFB1E}, {0xFE00, 0xFE6B}, {0xFEFF, 0xFF60},
    {0xFFE0, 0xFFE6}, {0xFFF9, 0xFFFB},
};

}  // namespace

bool drawn_as_itself(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F) return false;
  if (unit < 0x80) return true;
  if (unit >= 0xFFFE) return false;  // noncharacters
  const auto* after = std::upper_bound(std::begin(kSubstituted), std::end(kSubstituted), unit,
                                       [](char16_t u, const UnitRange& r) { return u < r.first; });
  return after == std::begin(kSubstituted) || unit > std::prev(after)->last;
}

char32_t cell_glyph(char16_t unit) {
  // Control pictures: U+2400 + code for C0, U+2421 for DEL.
  if (unit < 0x20) return 0x2400 + unit;
  if (unit == 0x7F) return 0x2421;
  return drawn_as_itself(unit) ? unit : kSubstituteGlyph;
}

}  // namespace platform
