// The pending I/O result. Channel operations leave their failure here instead
// of returning it; the program's code tests and clears it with the I/O check
// after every operation on a channel.
#pragma once

#include <cstdint>

#include "console/run_time_errors.h"

namespace console {

// Initialised by a constant, as constinit makes every use know: code that
// reads it then takes its thread's copy directly, without the call to an
// initialisation wrapper whose test an optimising compiler with the
// null-pointer sanitizer got wrong.
extern constinit thread_local std::uint16_t INOUTRES;

// Turns the operating system's last error (errno) into INOUTRES: below 19
// unchanged, 19 to 31 moved up by 131, 32, 145 and 183 to 5, anything else its
// low 16 bits.
void ERRNO2INOUTRES();
std::uint16_t errno_to_io_result(int error);

}  // namespace console
