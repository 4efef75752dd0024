// Conversions between 8-bit text and UTF-16 in the code page that stands for
// the system's "ANSI" code page. Each platform says which one that is: on
// Linux ISO 8859-1 (Latin-1), whose 256 characters are the first 256 UTF-16
// units; on Windows the system's own ANSI code page. A wide unit the code page
// has no character for narrows to '?'. All of the program's own texts are 7-bit
// ASCII, which every such code page maps to itself.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

char16_t ansi_to_wide(char c);
char wide_to_ansi(char16_t c);

std::u16string ansi_to_wide(const char* text, std::size_t count);
std::string wide_to_ansi(const char16_t* text, std::size_t count);

}  // namespace platform
