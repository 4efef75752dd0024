// The console driver: the window taken over at start-up, the cursor, character
// placement with wrapping and scrolling inside the window, and the hooks that
// bind OUTPUT (and, with the keyboard, INPUT) to it.
#pragma once

#include <cstdint>

#include "console/text_channel.h"

namespace console {

// 1-based cells of the console's screen buffer; fixed at start-up.
extern std::uint32_t WINDMINX;
extern std::uint32_t WINDMINY;
extern std::uint32_t WINDMAXX;
extern std::uint32_t WINDMAXY;
extern std::uint8_t TEXTATTR;
// The cursor while a channel is being flushed or a line is read.
extern std::uint32_t CURRX;
extern std::uint32_t CURRY;

// Steps 1 and 2 of the console layer's start-up: the window and the attribute.
// Upper case as the console driver's other CRT routines.
void CRTINITWINDOW();

void CLRSCR();
void GOTOXY(std::uint8_t x, std::uint8_t y);
void GETSCREENCURSOR(std::uint32_t& x, std::uint32_t& y);
void SETSCREENCURSOR(std::uint32_t x, std::uint32_t y);
void WRITECHAR(char16_t c);
void WRITESTR(const char16_t* text, std::uint32_t count);
void REMOVELINE(std::uint32_t y);
// Printable ASCII text written where the console's own cursor stands, which
// the caller knows to be (CURRX, CURRY), moving that cursor behind it in the
// same call: the cells and the cursor end as after WRITESTR and
// SETSCREENCURSOR. False, with nothing written, where the text would reach
// the window's right edge (wrapping and scrolling are the driver's own) or
// the console writes in another attribute than TEXTATTR.
bool write_at_console_cursor(const char16_t* text, std::uint32_t count);
// The echo of Backspace, 8 32 8, in the same way: one call that leaves the
// console's cursor on the cell it blanked. False, with nothing written, at
// the window's left edge (where 8 does nothing) and where the other is false.
bool erase_before_console_cursor();

std::uint16_t CRTWRITE(TEXTREC& t);
std::uint16_t CRTOPEN(TEXTREC& t);
std::uint16_t CRTCLOSE(TEXTREC& t);
void ASSIGNCRT(TEXTREC& t);

}  // namespace console
