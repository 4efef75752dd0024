// The item writes that output statements are made of, and the two operations
// that close a statement. Each leaves its failure in INOUTRES; the caller runs
// the I/O check after it.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/short_string.h"
#include "console/text_channel.h"

namespace console {

// Puts wide characters into the buffer, emptying it through the transfer hook
// whenever it is full.
void put_wide(TEXTREC& t, const char16_t* text, std::size_t count);
// Puts 8-bit text of the ANSI code page, preceded by blanks up to `width`.
void put_padded(TEXTREC& t, std::int32_t width, std::string_view text);

// A character array: with `zero_based`, only the characters before the first
// NUL within `count`.
void WRITECHARARRAY(std::int32_t width, TEXTREC& t, const char* chars, std::int32_t count,
                    bool zero_based);
void WRITECOUNTEDSTRING(std::int32_t width, TEXTREC& t, const ShortString& text);
void WRITESINT(std::int32_t width, TEXTREC& t, std::int32_t value);
void WRITEUINT(std::int32_t width, TEXTREC& t, std::uint32_t value);

// End of write: the flush hook, whatever INOUTRES holds.
void WRITEEND(TEXTREC& t);
// End of line: the line end, then the flush hook.
void WRITELNEND(TEXTREC& t);

// A zero-based character array from a literal, as the program's texts are.
// Upper case though only a shorthand: the exercise calls it as an item write.
template <std::size_t N>
void WRITETEXT(TEXTREC& t, const char (&text)[N]) {
  WRITECHARARRAY(0, t, text, static_cast<std::int32_t>(N - 1), true);
}

}  // namespace console
