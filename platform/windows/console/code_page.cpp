// The system's ANSI code page (CP_ACP), through kernel32's conversions. A
// wide unit the code page has no character for becomes its default
// character, '?'.
#include "platform/code_page.h"

#include <windows.h>

namespace platform {

char16_t ansi_to_wide(char c) {
  WCHAR wide = 0;
  // Anything but exactly one unit counts as a failure.
  if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1) != 1) return u'?';
  return static_cast<char16_t>(wide);
}

char wide_to_ansi(char16_t c) {
  const WCHAR wide = static_cast<WCHAR>(c);
  char narrow = '?';
  // A character that takes two bytes in the code page does not fit the one-byte buffer, so the
  // call fails and gives '?'.
  if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, nullptr, nullptr) != 1) return '?';
  return narrow;
}

std::u16string ansi_to_wide(const char* text, std::size_t count) {
  // The conversion functions treat a length of 0 as an error, so empty text is answered here.
  if (count == 0) return {};
  const int n = static_cast<int>(count);
  // A byte yields at most one unit, so `count` units are enough; the resize cuts the surplus.
  std::u16string out(count, u'\0');
  const int made = MultiByteToWideChar(CP_ACP, 0, text, n, reinterpret_cast<WCHAR*>(out.data()), n);
  out.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return out;
}

std::string wide_to_ansi(const char16_t* text, std::size_t count) {
  if (count == 0) return {};
  const int n = static_cast<int>(count);
  const auto* wide = reinterpret_cast<const WCHAR*>(text);
  // One unit may need several bytes, so this first call only measures.
  const int need = WideCharToMultiByte(CP_ACP, 0, wide, n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return {};
  std::string out(static_cast<std::size_t>(need), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, n, out.data(), need, nullptr, nullptr);
  return out;
}

}  // namespace platform
