// The escape sequences terminals send for keys, and the matcher that names the
// key behind the bytes at the start of the input. The forms of xterm, VT220,
// rxvt, the Linux console, the application cursor and keypad modes (SS3), the
// modifier parameters (CSI 1;5D), xterm's modifyOtherKeys and the kitty
// keyboard protocol (CSI ... u, with key releases) are all read at all times,
// whatever the terminal was asked for; Alt comes as an ESC before a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/common/pc_keys.h"
#include "platform/common/plain_keys.h"
#include "platform/console_types.h"

namespace platform {

// The byte that begins every sequence.
inline constexpr char kEsc = '\x1b';

// The bytes of a control sequence by their place: parameters, then
// intermediates, then the final byte that ends it.
constexpr bool is_parameter_byte(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
constexpr bool is_intermediate_byte(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
constexpr bool is_final_byte(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

enum class SequenceMatchKind {
  kFound,     // `length` bytes are one key; its events are in `keys`
  kNotFound,  // `length` bytes are a sequence of no key we know, or a broken
              // one: they are dropped whole
  kPartial,   // the bytes so far may still become a sequence
};

struct SequenceMatch {
  SequenceMatchKind kind = SequenceMatchKind::kPartial;
  std::size_t length = 0;
  std::vector<KeyEvent> keys;
};

// Matches the sequence at the start of `bytes`, which begins with ESC.
SequenceMatch match_escape_sequence(std::string_view bytes);

}  // namespace platform
