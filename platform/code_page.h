// The 8-bit code page that stands for the system's "ANSI" code page: ISO 8859-1
// (Latin-1). Its 256 characters are the first 256 UTF-16 units, so widening is
// exact; a wide unit beyond it narrows to '?'. All of the program's own texts
// are 7-bit ASCII, which it maps to itself.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

inline char16_t ansi_to_wide(char c) {
  return static_cast<char16_t>(static_cast<unsigned char>(c));
}

inline char wide_to_ansi(char16_t c) {
  return c < 0x100 ? static_cast<char>(c) : '?';
}

inline std::u16string ansi_to_wide(const char* text, std::size_t count) {
  std::u16string out;
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(ansi_to_wide(text[k]));
  return out;
}

inline std::string wide_to_ansi(const char16_t* text, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(wide_to_ansi(text[k]));
  return out;
}

}  // namespace platform
