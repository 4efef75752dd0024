// UTF-8: one step of decoding over bytes that may still be arriving, and
// the encoding of a code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class Utf8Kind {
  kComplete,  // a character; `length` bytes
  kPartial,   // the bytes so far begin a character that has not fully arrived
  kInvalid,   // `length` bytes that can never begin a character: one U+FFFD
};

struct Utf8Step {
  Utf8Kind kind;
  std::size_t length;
  char32_t code_point;  // U+FFFD for kInvalid
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at the start of `bytes` (not empty). Overlong forms,
// surrogates and values beyond U+10FFFF are invalid; an invalid sequence is
// cut at the first byte that does not fit, so that byte starts the next step.
Utf8Step decode_utf8(std::string_view bytes);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform
