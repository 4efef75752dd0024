// The UTF-8 decoder against the well-formed byte sequences of Unicode's
// table 3-7: for every lead byte, which second bytes continue it; then the
// edges of each length, the forms that are never valid (overlong, surrogate,
// past U+10FFFF) and sequences cut short or broken after their second byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/utf8.h"
#include "tests/support/case_name.h"

namespace {

using platform::decode_utf8;
using platform::Utf8Kind;
using platform::Utf8Step;

std::string kind_name(Utf8Kind kind) {
  switch (kind) {
    case Utf8Kind::kComplete:
      return "complete";
    case Utf8Kind::kPartial:
      return "partial";
    case Utf8Kind::kInvalid:
      return "invalid";
  }
  return "?";
}

// A step as text, so that a mismatch shows all of it: "complete 3 U+20AC".
std::string shown(const Utf8Step& step) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(step.code_point));
  std::string out = kind_name(step.kind) + " " + std::to_string(step.length);
  if (step.kind != Utf8Kind::kPartial) out += std::string(" ") + code;
  return out;
}

std::string complete(std::size_t length, char32_t code_point) {
  return shown({Utf8Kind::kComplete, length, code_point});
}
std::string invalid(std::size_t length) {
  return shown({Utf8Kind::kInvalid, length, platform::kReplacementCharacter});
}
std::string partial(std::size_t length) {
  return shown({Utf8Kind::kPartial, length, 0});
}

// The lead bytes by what follows them: a sequence of `length` bytes whose
// second byte lies in [low, high]; length 0 for a byte that begins nothing.
struct LeadRange {
  unsigned first_lead;
  unsigned last_lead;
  std::size_t length;
  unsigned low;
  unsigned high;
};

constexpr LeadRange kLeads[] = {
    {0x00, 0x7F, 1, 0, 0},        // ASCII, alone
    {0x80, 0xBF, 0, 0, 0},        // a continuation byte cannot lead
    {0xC0, 0xC1, 0, 0, 0},        // every two-byte form of these is overlong
    {0xC2, 0xDF, 2, 0x80, 0xBF},  //
    {0xE0, 0xE0, 3, 0xA0, 0xBF},  // below A0: overlong
    {0xE1, 0xEC, 3, 0x80, 0xBF},  //
    {0xED, 0xED, 3, 0x80, 0x9F},  // above 9F: a surrogate
    {0xEE, 0xEF, 3, 0x80, 0xBF},  //
    {0xF0, 0xF0, 4, 0x90, 0xBF},  // below 90: overlong
    {0xF1, 0xF3, 4, 0x80, 0xBF},  //
    {0xF4, 0xF4, 4, 0x80, 0x8F},  // above 8F: past U+10FFFF
    {0xF5, 0xFF, 0, 0, 0},        // past U+10FFFF whatever follows
};

// The code point of a sequence whose bytes are known to fit, by the plain
// bit layout.
char32_t value_of(const std::string& bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const unsigned lead_bits = bytes.size() == 1 ? 0x7F : 0x7F >> bytes.size();
  char32_t value = b0 & lead_bits;
  for (std::size_t k = 1; k < bytes.size(); ++k)
    value = (value << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  return value;
}

TEST(Utf8Decoding, EveryLeadByteTakesExactlyItsSecondBytes) {
  unsigned next_lead = 0;
  for (const LeadRange& range : kLeads) {
    ASSERT_EQ(range.first_lead, next_lead) << "the table leaves out a lead byte";
    next_lead = range.last_lead + 1;
    for (unsigned lead = range.first_lead; lead <= range.last_lead; ++lead) {
      for (unsigned second = 0; second <= 0xFF; ++second) {
        // Continuation bytes that fit after the second one, so that only the
        // second decides.
        std::string bytes{static_cast<char>(lead), static_cast<char>(second), '\x80', '\x80'};
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "lead 0x" << lead << ", second 0x" << second);
        std::string expected;
        if (range.length == 0) {
          expected = invalid(1);
        } else if (range.length == 1) {
          expected = complete(1, lead);
        } else if (second < range.low || second > range.high) {
          expected = invalid(1);  // cut before the second byte, which starts the next step
        } else {
          bytes.resize(range.length);
          expected = complete(range.length, value_of(bytes));
        }
        ASSERT_EQ(shown(decode_utf8(bytes)), expected);
      }
    }
  }
  EXPECT_EQ(next_lead, 0x100u) << "the table leaves out a lead byte";
}

struct Sequence {
  const char* name;
  std::string bytes;
  std::string step;
};

void PrintTo(const Sequence& s, std::ostream* os) {
  *os << s.name;
}

class Utf8Sequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(Utf8Sequences, DecodeToTheirStep) {
  EXPECT_EQ(shown(decode_utf8(GetParam().bytes)), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Utf8Sequences,
    ::testing::Values(Sequence{"nul", std::string(1, '\0'), complete(1, 0)},
                      Sequence{"last one-byte", "\x7F", complete(1, 0x7F)},
                      Sequence{"first two-byte", "\xC2\x80", complete(2, 0x80)},
                      Sequence{"last two-byte", "\xDF\xBF", complete(2, 0x7FF)},
                      Sequence{"first three-byte", "\xE0\xA0\x80", complete(3, 0x800)},
                      Sequence{"last before the surrogates", "\xED\x9F\xBF", complete(3, 0xD7FF)},
                      Sequence{"first after the surrogates", "\xEE\x80\x80", complete(3, 0xE000)},
                      Sequence{"last three-byte", "\xEF\xBF\xBF", complete(3, 0xFFFF)},
                      Sequence{"first four-byte", "\xF0\x90\x80\x80", complete(4, 0x10000)},
                      Sequence{"last code point", "\xF4\x8F\xBF\xBF", complete(4, 0x10FFFF)},
                      Sequence{"only the first character", "a\xC3\xA9", complete(1, 'a')}),
    testing_support::case_name<Sequence>);

INSTANTIATE_TEST_SUITE_P(
    NeverValid, Utf8Sequences,
    ::testing::Values(Sequence{"overlong slash in two bytes", "\xC0\xAF", invalid(1)},
                      Sequence{"overlong U+007F", "\xC1\xBF", invalid(1)},
                      Sequence{"overlong U+07FF in three bytes", "\xE0\x9F\xBF", invalid(1)},
                      Sequence{"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", invalid(1)},
                      Sequence{"first high surrogate", "\xED\xA0\x80", invalid(1)},
                      Sequence{"last low surrogate", "\xED\xBF\xBF", invalid(1)},
                      Sequence{"U+110000", "\xF4\x90\x80\x80", invalid(1)},
                      Sequence{"U+13FFFF", "\xF4\xBF\xBF\xBF", invalid(1)},
                      Sequence{"lead F5", "\xF5\x80\x80\x80", invalid(1)},
                      Sequence{"five-byte lead", "\xF8\x88\x80\x80\x80", invalid(1)},
                      Sequence{"lone continuation", "\x80", invalid(1)}),
    testing_support::case_name<Sequence>);

// A prefix that can still complete waits for the rest; a later byte that
// does not continue it ends the invalid part just before that byte.
INSTANTIATE_TEST_SUITE_P(
    CutShort, Utf8Sequences,
    ::testing::Values(Sequence{"two-byte lead alone", "\xC3", partial(1)},
                      Sequence{"three-byte lead alone", "\xE2", partial(1)},
                      Sequence{"three-byte with one continuation", "\xE2\x82", partial(2)},
                      Sequence{"four-byte with two continuations", "\xF0\x9F\x98", partial(3)},
                      Sequence{"last code point but one byte", "\xF4\x8F\xBF", partial(3)},
                      Sequence{"surrogate prefix", "\xED\xA0", invalid(1)},
                      Sequence{"past U+10FFFF prefix", "\xF4\x90", invalid(1)},
                      Sequence{"broken third byte", "\xE2\x82\x41", invalid(2)},
                      Sequence{"broken fourth byte", "\xF0\x9F\x98\x41", invalid(3)},
                      Sequence{"new lead as third byte", "\xE2\x82\xE2\x82\xAC", invalid(2)}),
    testing_support::case_name<Sequence>);

// What the encoder writes decodes to the same code point, at every length's
// edges.
TEST(Utf8Encoding, RoundTripsThroughTheDecoder) {
  for (const char32_t c : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                           0x10000u, 0x10FFFFu}) {
    std::string bytes;
    platform::append_utf8(bytes, c);
    EXPECT_EQ(shown(decode_utf8(bytes)), complete(bytes.size(), c));
  }
}

}  // namespace
