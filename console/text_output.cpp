/*
 * Writes the items of an output statement into a channel's buffer of wide characters,
 * right-aligned to a width. The item writes pass their text to put_padded, which widens it and
 * hands it on to put_wide, where a full buffer is emptied through the transfer hook. Item writes
 * and the line end do nothing unless output_ready agrees; WRITEEND runs the flush hook regardless.
 */
#include "console/text_output.h"

#include <cstring>

#include "console/number_text.h"
#include "platform/code_page.h"

namespace console {

void put_wide(TEXTREC& t, const char16_t* text, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (t.BUFPOS >= t.BUFSIZE) {
      call_hook(t.INOUTFUNC, t);
      // A transfer that cannot empty the buffer drops the rest.
      if (t.BUFPOS >= t.BUFSIZE) return;
    }
    t.BUFPTR[t.BUFPOS++] = text[k];
  }
}

void put_padded(TEXTREC& t, std::int32_t width, std::string_view text) {
  static constexpr char16_t kBlank = u' ';
  // The width is a minimum: width 5 with the text 42 runs k = 2, 3, 4 and gives three blanks. A
  // longer text, or a zero or negative width, gives none, and the text is not cut.
  for (std::int64_t k = static_cast<std::int64_t>(text.size()); k < width; ++k)
    put_wide(t, &kBlank, 1);
  for (char c : text) {
    const char16_t w = platform::ansi_to_wide(c);
    put_wide(t, &w, 1);
  }
}

void WRITECHARARRAY(std::int32_t width, TEXTREC& t, const char* chars, std::int32_t count,
                    bool zero_based) {
  if (!output_ready(t)) return;
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (zero_based) {
    const void* nul = std::memchr(chars, 0, n);
    if (nul) n = static_cast<std::size_t>(static_cast<const char*>(nul) - chars);
  }
  put_padded(t, width, std::string_view(chars, n));
}

void WRITECOUNTEDSTRING(std::int32_t width, TEXTREC& t, const ShortString& text) {
  if (!output_ready(t)) return;
  put_padded(t, width, text.view());
}

void WRITESINT(std::int32_t width, TEXTREC& t, std::int32_t value) {
  if (!output_ready(t)) return;
  put_padded(t, width, INT_STR(value).view());
}

void WRITEUINT(std::int32_t width, TEXTREC& t, std::uint32_t value) {
  if (!output_ready(t)) return;
  put_padded(t, width, INT_STR(value).view());
}

void WRITEEND(TEXTREC& t) {
  call_hook(t.FLUSHFUNC, t);
}

void WRITELNEND(TEXTREC& t) {
  if (!output_ready(t)) return;
  std::size_t n = 0;
  while (n < 3 && t.LINEEND[n] != 0) ++n;
  put_wide(t, t.LINEEND, n);
  call_hook(t.FLUSHFUNC, t);
}

}  // namespace console
