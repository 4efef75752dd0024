// Each check stops through HANDLEERRORFRAME with its own frame, so the report's
// address is the return point into the checked code and the caller walk
// begins with the checked procedure's caller. They must keep their own frame:
// never inlined, never merged.

#include "runtime/checks.h"

#include "console/io_result.h"
#include "runtime/error_state.h"
#include "runtime/stop.h"

namespace runtime {

__attribute__((noinline)) void RANGEERROR() {
  HANDLEERRORFRAME(console::kRangeError, __builtin_frame_address(0));
}

__attribute__((noinline)) void OVERFLOWERROR() {
  HANDLEERRORFRAME(console::kArithmeticOverflow, __builtin_frame_address(0));
}

__attribute__((noinline)) void DIVISIONERROR() {
  HANDLEERRORFRAME(console::kDivisionByZero, __builtin_frame_address(0));
}

__attribute__((noinline)) void IOCHECK() {
  if (console::INOUTRES == 0) return;
  const std::uint16_t result = console::INOUTRES;
  console::INOUTRES = 0;
  HANDLEERRORFRAME(result, __builtin_frame_address(0));
}

__attribute__((noinline)) void STACKCHECK(std::uint32_t frame_size) {
  if (STACKERROR) return;
  const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const auto bottom = reinterpret_cast<std::uintptr_t>(STACKBOTTOM);
  if (sp - (static_cast<std::uintptr_t>(frame_size) + STACK_MARGIN) <= bottom) {
    STACKERROR = true;
    HANDLEERROR(console::kStackOverflowError);
  }
}

}  // namespace runtime
