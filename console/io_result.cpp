/*
 * Turns system error numbers into I/O result codes and keeps the latest one per thread.
 */
#include "console/io_result.h"

#include "platform/process.h"

namespace console {

constinit thread_local std::uint16_t INOUTRES = 0;

std::uint16_t errno_to_io_result(int error) {
  if (error >= 0 && error < 19) return static_cast<std::uint16_t>(error);
  // 19 gives 150, 31 gives 162.
  if (error >= 19 && error <= 31) return static_cast<std::uint16_t>(error + 131);
  if (error == 32 || error == 145 || error == 183) return 5;
  // Negative numbers wrap: -1 gives 65535.
  return static_cast<std::uint16_t>(error);
}

void ERRNO2INOUTRES() {
  // Replaces any result still pending.
  INOUTRES = errno_to_io_result(platform::last_error());
}

}  // namespace console
