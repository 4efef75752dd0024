/*
 * Sets the floating-point mode; HASSSE, refreshed by DETECTSSE, decides whether SYSRESETFPU also
 * loads MXCSR.
 */
#include "runtime/fpu.h"

#include "platform/processor.h"

namespace runtime {

bool HASSSE = platform::kSseAlwaysPresent;

void SYSRESETFPU() {
  const std::uint16_t control = DEFAULT8087CW;
  const std::uint32_t sse = MXCSR;
  // fninit masks all x87 exceptions, so fldcw must come after it.
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  if (HASSSE) asm volatile("ldmxcsr %0" : : "m"(sse));
}

void DETECTSSE() {
  HASSSE = platform::processor_has_sse();
}

}  // namespace runtime
