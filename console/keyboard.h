// Key acquisition: console key events become a stream of 16-bit key codes;
// an extended key comes as 0 followed by its second code.
#pragma once

#include <cstdint>

#include "console/run_time_errors.h"

namespace console {

// One key of lookahead, shared by KEYPRESSED and READKEY, with the events
// read from the console and not handled yet.
extern std::uint16_t SCANCODE;
extern bool SPECIALKEY;
extern bool DOINGNUMCHARS;
extern std::uint16_t DOINGNUMCODE;

// True when a key code is ready; takes console events to find one.
bool KEYPRESSED();
// True when a key code is ready from the events already read; unlike
// KEYPRESSED it never asks the console.
bool key_in_lookahead();
// Waits for the next key code and takes it. Instead of polling, it blocks on
// the input until something arrives. When input has ended for good it
// returns 0 and sets `ended`.
std::uint16_t READKEY(bool* ended = nullptr);
// The second code of an extended key.
std::uint16_t REMAPSCANCODE(std::uint16_t scan_code, std::uint16_t control_key_state);

// Clears the lookahead, its read events and the Alt+keypad state (start-up).
void reset_key_state();

}  // namespace console
