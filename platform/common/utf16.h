// UTF-16: a code point as the units a console cell or key event holds.
#pragma once

namespace platform {

// Passes `c` to `sink` as one or two UTF-16 units (two beyond U+FFFF).
template <typename Sink>
void for_each_utf16_unit(char32_t c, Sink&& sink) {
  if (c < 0x10000) {
    sink(static_cast<char16_t>(c));
  } else {
    const char32_t v = c - 0x10000;
    sink(static_cast<char16_t>(0xD800 + (v >> 10)));
    sink(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  }
}

}  // namespace platform
