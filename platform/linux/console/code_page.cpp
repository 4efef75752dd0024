// The ANSI code page of this platform is Latin-1: widening is exact, and a
// unit beyond it narrows to '?'.
#include "platform/code_page.h"

namespace platform {

char16_t ansi_to_wide(char c) {
  return static_cast<char16_t>(static_cast<unsigned char>(c));
}

char wide_to_ansi(char16_t c) {
  return c < 0x100 ? static_cast<char>(c) : '?';
}

std::u16string ansi_to_wide(const char* text, std::size_t count) {
  std::u16string out;
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(ansi_to_wide(text[k]));
  return out;
}

std::string wide_to_ansi(const char16_t* text, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(wide_to_ansi(text[k]));
  return out;
}

}  // namespace platform
