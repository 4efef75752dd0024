// The messages of the final-screen hand-off, shared by the program that offers
// its screen and the host that takes it, whatever carries them: their numbers
// and the answer by which a host claims a query.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kMessageOffer = 0xC333;        // (pid or tid, record address)
inline constexpr std::uint32_t kMessageScreen = 0xC334;       // (0, console record address)
inline constexpr std::uint32_t kMessageThreadQuery = 0xC336;  // (tid, pid)

// The answer by which a host claims a query.
inline constexpr std::uint32_t kQueryDeny = 0x424D5144;

}  // namespace platform
