// Looking at the AArch64 instruction a fault happened on. Every instruction
// is one 32-bit little-endian word. Two faults need a closer look: the kernel
// refuses a system register or system instruction that only it may use as an
// undefined instruction (SIGILL ILL_ILLOPC, as for UDF), and BRK traps with
// TRAP_BRKPT, as a hardware breakpoint does.
#pragma once

#include <cstdint>

namespace platform {

// Whether the word encodes an instruction that, refused at user level, is
// refused for its privilege: the system register moves and system
// instructions (MRS, MSR, SYS, SYSL), the calls into the hypervisor and the
// secure monitor (HVC, SMC), HLT, DCPS, and the exception returns (ERET and
// its forms, DRPS).
bool is_aarch64_privileged_encoding(std::uint32_t word);

// Whether the word encodes BRK.
bool is_aarch64_breakpoint_encoding(std::uint32_t word);

// The instruction word at a code address, read through the kernel; false when
// it cannot be read.
bool read_aarch64_instruction(const void* address, std::uint32_t& word);

}  // namespace platform
