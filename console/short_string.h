// A counted 8-bit string of at most 255 characters in a fixed array. The stop
// path and the report are built from these, so that they need no heap after a
// fault.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace console {

struct ShortString {
  std::uint8_t length = 0;
  char chars[255] = {};

  ShortString() = default;
  ShortString(std::string_view text) { append(text); }  // NOLINT: texts convert freely

  std::string_view view() const { return {chars, length}; }

  // Appends as much as fits; the rest is cut.
  ShortString& append(std::string_view text) {
    const std::size_t room = sizeof chars - length;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(chars + length, text.data(), n);
    length = static_cast<std::uint8_t>(length + n);
    return *this;
  }
  ShortString& append(const ShortString& text) { return append(text.view()); }
  ShortString& operator+=(std::string_view text) { return append(text); }
  ShortString& operator+=(const ShortString& text) { return append(text.view()); }
  void cut(std::size_t n) {
    if (n < length) length = static_cast<std::uint8_t>(n);
  }
};

}  // namespace console
