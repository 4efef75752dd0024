/*
 * Holds the run's error and exit state, which starts out as no error, and the default maker of
 * back-trace lines.
 */
#include "runtime/error_state.h"

#include <cstdint>

#include "console/number_text.h"

namespace runtime {

std::uint16_t ERRORCODE = 0;
void* ERRORADDR = nullptr;
void* ERRORBASE = nullptr;
std::uint16_t EXITCODE = 0;

void* STACKTOP = nullptr;
std::uint32_t STACKLENGTH = 0;
void* STACKBOTTOM = nullptr;
bool STACKERROR = false;

BacktraceStrFunc BACKTRACESTRFUNC = SYSBACKTRACESTR;

console::ShortString EXECUTABLEPATH;

console::ShortString SYSBACKTRACESTR(void* address) {
  console::ShortString text("  $");
  // Padded with zeros to eight digits: 0x401000 gives "  $00401000".
  text += console::HEXSTR(reinterpret_cast<std::uintptr_t>(address), 8);
  return text;
}

}  // namespace runtime
