// The error and exit state of the run, and the hook that makes one back-trace
// line of a run-time error report.
#pragma once

#include <cstdint>

#include "console/short_string.h"

namespace runtime {

extern std::uint16_t ERRORCODE;
extern void* ERRORADDR;  // nil: no error, no report
extern void* ERRORBASE;  // the frame whose callers the report lists
extern std::uint16_t EXITCODE;

extern void* STACKTOP;
extern std::uint32_t STACKLENGTH;
extern void* STACKBOTTOM;
extern bool STACKERROR;
inline constexpr std::uint32_t kStackLength = 0x40000;
inline constexpr std::uint32_t STACK_MARGIN = 16384;

// Caller-line limit of a report on a character device.
inline constexpr std::uint16_t MAX_FRAME_DUMP = 8;

using BacktraceStrFunc = console::ShortString (*)(void* address);
extern BacktraceStrFunc BACKTRACESTRFUNC;

// "  $" and the address as 8 upper-case hexadecimal digits.
console::ShortString SYSBACKTRACESTR(void* address);

// The executable's full path, argument 0 of the command line (at most 255
// characters), recorded at start-up.
extern console::ShortString EXECUTABLEPATH;

}  // namespace runtime
