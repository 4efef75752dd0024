#include "platform/aarch64_instruction.h"

#include "platform/common/process_memory.h"

namespace platform {
namespace {

// An encoding is a fixed pattern under a mask.
struct Encoding {
  std::uint32_t mask;
  std::uint32_t bits;
  bool matches(std::uint32_t word) const { return (word & mask) == bits; }
};

// The system instruction class: MSR (immediate and register), MRS, SYS, SYSL,
// the hints and the barriers. The hints and barriers are never refused, so
// they never come here with a fault.
constexpr Encoding kSystem{0xFFC00000, 0xD5000000};
constexpr Encoding kPrivilegedExceptionGeneration[] = {
    {0xFFE0001F, 0xD4000002},  // HVC
    {0xFFE0001F, 0xD4000003},  // SMC
    {0xFFE0001F, 0xD4400000},  // HLT
    {0xFFE0001C, 0xD4A00000},  // DCPS1 to DCPS3 (the low two bits 1 to 3)
};
constexpr Encoding kExceptionReturns[] = {
    {0xFFFFFFFF, 0xD69F03E0},  // ERET
    {0xFFFFFBFF, 0xD69F0BFF},  // ERETAA, ERETAB
    {0xFFFFFFFF, 0xD6BF03E0},  // DRPS
};
constexpr Encoding kBreakpoint{0xFFE0001F, 0xD4200000};  // BRK #imm16

}  // namespace

bool is_aarch64_privileged_encoding(std::uint32_t word) {
  if (kSystem.matches(word)) return true;
  for (const Encoding& e : kPrivilegedExceptionGeneration)
    if (e.matches(word) && (e.bits != 0xD4A00000 || (word & 3) != 0)) return true;
  for (const Encoding& e : kExceptionReturns)
    if (e.matches(word)) return true;
  return false;
}

bool is_aarch64_breakpoint_encoding(std::uint32_t word) {
  return kBreakpoint.matches(word);
}

bool read_aarch64_instruction(const void* address, std::uint32_t& word) {
  std::uint8_t bytes[4];
  if (read_own_memory(address, bytes, sizeof bytes) != sizeof bytes) return false;
  word = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

}  // namespace platform
