// Reading numbers and line ends from an input channel. The channel's buffer
// holds one line, ended by CR LF, per call of its read hook; the readers ask
// for a new line only where a number or a line end is needed and the buffer is
// empty, and while passing over blank lines. Failures are left in INOUTRES:
// 106 for a token that is not a number; an I/O result the read hook left
// (input that has ended) stays as it is. A real beyond the extended range
// raises the floating-point overflow exception inside READREAL.
#pragma once

#include <cstdint>

#include "console/short_string.h"
#include "console/text_channel.h"
#include "platform/extended_real.h"

namespace console {

// A token as collected from the buffer: at most 255 wide units.
struct WideToken {
  static constexpr std::uint8_t kCapacity = 255;
  std::uint8_t length = 0;
  char16_t units[kCapacity] = {};
};

// Takes the unit at BUFPOS, appending it to `token` while that has room, and
// calls the read hook when that was the buffer's last unit. False (nothing
// taken) when the buffer is empty.
bool NEXTCHAR(TEXTREC& t, WideToken& token);

// Takes every unit of 32 or below (blanks, Tab, CR, LF, other control codes);
// the LF at a line's end brings the next line, so empty and blank lines are
// passed over. True when a unit above 32 is waiting; false when the buffer
// ran empty (the read hook delivered nothing).
bool IGNORESPACES(TEXTREC& t);

// Collects units above 32 into `token` until a unit of 32 or below comes, the
// buffer is empty or the token has 255 units. What follows stays in the
// buffer.
void READNUMERIC(TEXTREC& t, WideToken& token);

// The token in the 8-bit code page (Latin-1, see platform/code_page.h): each
// unit below 256 becomes the byte of the same value and every other unit "?".
// Both syntaxes are ASCII, so a character outside ASCII always makes a token
// invalid; in particular no look-alike (a full-width digit, a superscript) is
// mapped onto an ASCII digit or sign.
ShortString narrow_token(const WideToken& token);

// Target := 0; nothing else while INOUTRES is set. Otherwise one token by the
// integer syntax; an invalid one leaves 0 and sets 106.
void READINTEGER(TEXTREC& t, std::int32_t& value);

// Target := 0.0, as the first floating-point operation (an overflow left
// pending by the caller's previous store is reported there); nothing else
// while INOUTRES is set. Otherwise one token; the first DECIMALSEPARATOR in it
// counts as "."; converted by the real syntax; an invalid one leaves 0.0 and
// sets 106.
void READREAL(TEXTREC& t, platform::ExtendedReal& value);

// Discards the rest of the current line: stops right after an LF, or after a CR
// and the LF that follows it, if one does. Nothing while INOUTRES is set; with
// the buffer empty, a whole new line is read (and echoed) first.
void READLINEEND(TEXTREC& t);

}  // namespace console
