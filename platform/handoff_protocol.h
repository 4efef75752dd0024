// The final-screen hand-off's protocol, shared by the program that offers its
// screen and the host that takes it, whatever carries them
// (handoff_transport.h): the messages' numbers, the answer by which a host
// claims a query, and the layout of the records a host reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kMessageOffer = 0xC333;        // (pid or tid, record address)
inline constexpr std::uint32_t kMessageScreen = 0xC334;       // (0, console record address)
inline constexpr std::uint32_t kMessageThreadQuery = 0xC336;  // (tid, pid)

// The answer by which a host claims a query.
inline constexpr std::uint32_t kQueryDeny = 0x424D5144;

// The console record as a host reads it: 28 bytes, the number of 16-bit
// units of cells (signed) at 20, the address of the cells in the program at 24.
inline constexpr std::size_t kConsoleRecordSize = 28;
inline constexpr std::size_t kConsoleRecordLengthOffset = 20;
inline constexpr std::size_t kConsoleRecordCellsOffset = 24;
// The most a host takes of one delivery: the record and its cells.
inline constexpr std::uint32_t kMaxScreenRecordsSize = 64u << 20;

}  // namespace platform
