// The mode of the x87 unit (and of SSE beside it) and its status word, read
// and cleared with the instructions that do not wait, so that a pending
// exception is not raised by them.
#include "platform/extended_real.h"

namespace platform {

void reset_real_unit(std::uint16_t control, std::uint32_t sse_control, bool has_sse) {
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  if (has_sse) asm volatile("ldmxcsr %0" : : "m"(sse_control));
}

std::uint16_t real_exception_flags() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status & kRealExceptions;
}

void clear_real_exception_flags() {
  asm volatile("fnclex");
}

std::uint16_t real_control_word() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

}  // namespace platform
