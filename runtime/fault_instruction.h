// Looking at the instruction a fault happened on. The bytes are read through
// the kernel, so a faulting address that is not mapped (a jump through a nil
// pointer) just gives no instruction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// At most 14 prefix bytes (segment overrides, operand and address size, lock,
// repeat) are looked through before the opcode.
inline constexpr int kMaxPrefixBytes = 14;

// Whether the bytes encode a prefetch (0F 0D, 0F 18) after their prefixes. A
// REX byte, which x86-64 code puts right before the opcode when the address
// uses r8 to r15, counts as a prefix there.
bool is_prefetch_encoding(const std::uint8_t* bytes, std::size_t count);

// Whether the bytes encode an instruction that only the kernel may run (HLT,
// CLI, STI, IN, OUT, INS, OUTS, CLTS, INVD, WBINVD, moves to and from control
// and debug registers, RDMSR, WRMSR).
bool is_privileged_encoding(const std::uint8_t* bytes, std::size_t count);

// The same two questions about the instruction at a code address.
bool IS_PREFETCH(const void* address);
bool is_privileged_instruction(const void* address);

}  // namespace runtime
