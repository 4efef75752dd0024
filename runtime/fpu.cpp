#include "runtime/fpu.h"

namespace runtime {

void SYSRESETFPU() {
  const std::uint16_t control = DEFAULT8087CW;
  const std::uint32_t sse = MXCSR;
  // Every x86-64 processor has SSE, so the SSE control register is always set.
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(sse));
}

}  // namespace runtime
