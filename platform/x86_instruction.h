// Looking at the x86-64 instruction a fault happened on: what some faults mean
// depends on the instruction (a prefetch that faulted, a privileged
// instruction refused as a protection fault, a division whose divisor was not
// zero). The bytes at a code address are read through the kernel, so a
// faulting address that is not mapped (a jump through a nil pointer) just
// gives no instruction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// At most 14 prefix bytes (segment overrides, operand and address size, lock,
// repeat) are looked through before the opcode.
inline constexpr int kMaxPrefixBytes = 14;
// Bytes read at a code address: enough for the prefixes and a two-byte opcode,
// and for any whole instruction (at most 15 bytes).
inline constexpr std::size_t kInstructionBytes = kMaxPrefixBytes + 2;

// Whether the bytes encode a prefetch (0F 0D, 0F 18) after their prefixes. A
// REX byte, which x86-64 code puts right before the opcode when the address
// uses r8 to r15, counts as a prefix there (in 64-bit code only).
bool is_prefetch_encoding(const std::uint8_t* bytes, std::size_t count);

// Whether the bytes encode an instruction that only the kernel may run (HLT,
// CLI, STI, IN, OUT, INS, OUTS, CLTS, INVD, WBINVD, moves to and from control
// and debug registers, RDMSR, WRMSR).
bool is_privileged_encoding(const std::uint8_t* bytes, std::size_t count);

// The general registers in the order the instruction encoding numbers them:
// rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 to r15.
struct GeneralRegisters {
  std::uint64_t r[16];
};

// When the bytes at `address` encode DIV or IDIV, its divisor (register or
// memory operand, zero-extended from the operand's size) as it stands with the
// registers `regs`; false for any other instruction, or when the operand cannot
// be read.
bool divisor_of(const std::uint8_t* bytes, std::size_t count, std::uintptr_t address,
                const GeneralRegisters& regs, std::uint64_t& divisor);

// Up to kInstructionBytes bytes at a code address; how many could be read.
std::size_t read_instruction(const void* address, std::uint8_t* bytes);

// Whether the instruction at a code address is a privileged one.
bool is_privileged_instruction(const void* address);

}  // namespace platform
