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

std::uint16_t CRTWRITE(TEXTREC& t);
std::uint16_t CRTOPEN(TEXTREC& t);
std::uint16_t CRTCLOSE(TEXTREC& t);
void ASSIGNCRT(TEXTREC& t);

}  // namespace console
