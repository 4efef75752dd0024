// The final screen offered to a cooperating host program at the end of a run.
#pragma once

namespace runtime {

// Step 4 of the stop sequence.
void JEXOUTPUT();
// Releases the screen capture (finalisation of the run-time core).
void release_screen_capture();

}  // namespace runtime
