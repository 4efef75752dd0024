/*
 * Resets the floating-point state according to a shared SSE flag.
 */
#include "runtime/fpu.h"

#include "platform/extended_real.h"
#include "platform/processor.h"

namespace runtime {

bool HASSSE = platform::kSseAlwaysPresent;

void SYSRESETFPU() {
  platform::reset_real_unit(DEFAULT8087CW, MXCSR, HASSSE);
}

// Only sets the flag; MXCSR waits for the next SYSRESETFPU.
void DETECTSSE() {
  HASSSE = platform::processor_has_sse();
}

}  // namespace runtime
