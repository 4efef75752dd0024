// The pending I/O result. Channel operations leave their failure here instead
// of returning it; the program's code tests and clears it with the I/O check
// after every operation on a channel.
#pragma once

#include <cstdint>

namespace console {

extern thread_local std::uint16_t INOUTRES;

// I/O results set by the channel layer itself.
inline constexpr std::uint16_t kShortWrite = 101;
inline constexpr std::uint16_t kNotOpen = 103;
inline constexpr std::uint16_t kNotOpenForInput = 104;
inline constexpr std::uint16_t kNotOpenForOutput = 105;
inline constexpr std::uint16_t kInvalidNumber = 106;

// Turns the operating system's last error (errno) into INOUTRES: below 19
// unchanged, 19 to 31 moved up by 131, 32, 145 and 183 to 5, anything else its
// low 16 bits.
void ERRNO2INOUTRES();
std::uint16_t errno_to_io_result(int error);

}  // namespace console
