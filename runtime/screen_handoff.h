// The final screen offered to a cooperating host program at the end of a run
// (docs/handoff-protocol.md). Both records are little-endian in memory and
// travel in exactly this layout.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/console_types.h"

namespace runtime {

// Filled in by the host that claims the screen (on Linux, from its claim).
struct TSTARTCOMMUNICATIONREC {
  std::uint32_t JEXID;      // the host's identifier (not read here)
  std::uint32_t JEXHANDLE;  // the host that is to receive the screen
};

// The screen as GETCONSOLETEXT captured it.
struct TCONSOLEINFOREC {
  std::uint32_t CURSORSAVEX;   // cursor column in the screen buffer, from 0
  std::uint32_t CURSORSAVEY;   // cursor row in the screen buffer, from 0
  std::uint32_t SCREENWIDTH;   // buffer width in cells (not the window's)
  std::uint32_t SCREENHEIGHT;  // buffer height in rows
  std::uint16_t ATTRIBUTES;    // the buffer's current text attribute
  std::uint16_t PADDING;       // zero
  std::int32_t LENGTH;         // 16-bit units in the cell buffer: 2 x width x height
  std::uint32_t TEKSTAS;       // low 32 bits of the cell buffer's address
};

static_assert(sizeof(TSTARTCOMMUNICATIONREC) == 8);
static_assert(offsetof(TSTARTCOMMUNICATIONREC, JEXHANDLE) == 4);
static_assert(sizeof(TCONSOLEINFOREC) == 28);
static_assert(offsetof(TCONSOLEINFOREC, CURSORSAVEY) == 4);
static_assert(offsetof(TCONSOLEINFOREC, SCREENWIDTH) == 8);
static_assert(offsetof(TCONSOLEINFOREC, SCREENHEIGHT) == 12);
static_assert(offsetof(TCONSOLEINFOREC, ATTRIBUTES) == 16);
static_assert(offsetof(TCONSOLEINFOREC, PADDING) == 18);
static_assert(offsetof(TCONSOLEINFOREC, LENGTH) == 20);
static_assert(offsetof(TCONSOLEINFOREC, TEKSTAS) == 24);

extern TSTARTCOMMUNICATIONREC STARTCOMMUNICATIONREC;
extern TCONSOLEINFOREC CONSOLEINFOREC;

// Step 4 of the stop sequence: offers the screen and delivers it to the host
// that claims it.
void JEXOUTPUT();

// True while JEXOUTPUT runs. The run's result is decided by then: an
// interrupt that comes meanwhile only ends the hand-off's waits (faults.cpp).
// Read in a signal handler.
extern std::atomic<bool> HANDOFF_UNDER_WAY;

// Captures the whole screen buffer into CONSOLEINFOREC and the cell buffer;
// false when no console screen buffer can be read. Closes the handle it read
// from, the standard output included: the process is ending.
bool GETCONSOLETEXT();

// The cell buffer TEKSTAS stands for: LENGTH / 2 cells, row by row.
const platform::CharInfo* captured_cells();

// Releases the screen capture (finalisation of the run-time core).
void release_screen_capture();

}  // namespace runtime
