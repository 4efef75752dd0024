#include "platform/x86_instruction.h"

#include <cstring>

#include "platform/common/process_memory.h"

namespace platform {
namespace {

bool is_legacy_prefix(std::uint8_t b) {
  switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
      return true;
    default:
      return false;
  }
}

// REX exists only in 64-bit code; in 32-bit code the bytes 40 to 4F are the
// one-byte INC and DEC, instructions of their own.
#if defined(__x86_64__)
constexpr bool kRexPrefixes = true;
#else
constexpr bool kRexPrefixes = false;
#endif

bool is_rex(std::uint8_t b) {
  return kRexPrefixes && (b & 0xF0) == 0x40;
}

// The position of the opcode after the prefixes, or `count` when the bytes run
// out (or the prefixes exceed the limit) before one.
std::size_t opcode_position(const std::uint8_t* bytes, std::size_t count) {
  std::size_t k = 0;
  while (k < count && k < static_cast<std::size_t>(kMaxPrefixBytes) && is_legacy_prefix(bytes[k]))
    ++k;
  if (k < count && k < static_cast<std::size_t>(kMaxPrefixBytes) && is_rex(bytes[k])) ++k;
  return k < count && !is_legacy_prefix(bytes[k]) && !is_rex(bytes[k]) ? k : count;
}

bool is_privileged_one_byte(std::uint8_t op) {
  switch (op) {
    case 0xF4:  // HLT
    case 0xFA:  // CLI
    case 0xFB:  // STI
    case 0x6C:  // INS, OUTS
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0xE4:  // IN, OUT with an immediate port
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:  // IN, OUT with the port in DX
    case 0xED:
    case 0xEE:
    case 0xEF:
      return true;
    default:
      return false;
  }
}

bool is_privileged_two_byte(std::uint8_t op) {
  switch (op) {
    case 0x06:  // CLTS
    case 0x08:  // INVD
    case 0x09:  // WBINVD
    case 0x20:  // MOV from and to control and debug registers
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x30:  // WRMSR
    case 0x32:  // RDMSR
      return true;
    default:
      return false;
  }
}

// What the prefixes of an instruction say about its operand.
struct Prefixes {
  bool operand_16 = false;  // 66
  bool address_32 = false;  // 67
  bool segment = false;     // FS or GS: an address the registers alone do not give
  std::uint8_t rex = 0;
};

Prefixes prefixes_of(const std::uint8_t* bytes, std::size_t opcode) {
  Prefixes p;
  for (std::size_t k = 0; k < opcode; ++k) {
    if (bytes[k] == 0x66) p.operand_16 = true;
    if (bytes[k] == 0x67) p.address_32 = true;
    if (bytes[k] == 0x64 || bytes[k] == 0x65) p.segment = true;
    if (is_rex(bytes[k])) p.rex = bytes[k];
  }
  return p;
}

std::int64_t signed_bytes(const std::uint8_t* bytes, std::size_t n) {
  if (n == 1) return static_cast<std::int8_t>(bytes[0]);
  std::int32_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// The value of a register operand of `size` bytes; without REX the byte
// registers 4 to 7 are AH, CH, DH and BH.
std::uint64_t register_operand(const GeneralRegisters& regs, unsigned number, std::size_t size,
                               bool rex) {
  if (size == 1 && !rex && number >= 4 && number < 8) return (regs.r[number - 4] >> 8) & 0xFF;
  const std::uint64_t value = regs.r[number];
  return size == 8 ? value : value & ((std::uint64_t{1} << (8 * size)) - 1);
}

}  // namespace

bool is_prefetch_encoding(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t k = opcode_position(bytes, count);
  if (k + 1 >= count) return false;
  return bytes[k] == 0x0F && (bytes[k + 1] == 0x0D || bytes[k + 1] == 0x18);
}

bool is_privileged_encoding(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t k = opcode_position(bytes, count);
  if (k >= count) return false;
  if (bytes[k] != 0x0F) return is_privileged_one_byte(bytes[k]);
  return k + 1 < count && is_privileged_two_byte(bytes[k + 1]);
}

// DIV and IDIV are F6 (byte operand) and F7 with /6 and /7 in the ModRM byte;
// a memory operand is [base + index * scale + displacement] or RIP-relative,
// relative to the end of the instruction (they take no immediate).
bool divisor_of(const std::uint8_t* bytes, std::size_t count, std::uintptr_t address,
                const GeneralRegisters& regs, std::uint64_t& divisor) {
  const std::size_t op = opcode_position(bytes, count);
  if (op + 1 >= count || (bytes[op] != 0xF6 && bytes[op] != 0xF7)) return false;
  const std::uint8_t modrm = bytes[op + 1];
  const unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (reg != 6 && reg != 7) return false;
  const Prefixes p = prefixes_of(bytes, op);
  const std::size_t size = bytes[op] == 0xF6 ? 1 : (p.rex & 8) ? 8 : p.operand_16 ? 2 : 4;
  const unsigned rex_b = (p.rex & 1) ? 8 : 0, rex_x = (p.rex & 2) ? 8 : 0;
  if (mod == 3) {
    divisor = register_operand(regs, rm | rex_b, size, p.rex != 0);
    return true;
  }
  if (p.segment) return false;
  std::size_t k = op + 2;
  std::uint64_t target = 0;
  bool rip_relative = false;
  if (rm == 4) {
    if (k >= count) return false;
    const std::uint8_t sib = bytes[k++];
    const unsigned scale = sib >> 6, index = ((sib >> 3) & 7) | rex_x, base = sib & 7;
    if (index != 4) target += regs.r[index] << scale;
    if (base == 5 && mod == 0) {
      if (k + 4 > count) return false;
      target += static_cast<std::uint64_t>(signed_bytes(bytes + k, 4));
      k += 4;
    } else {
      target += regs.r[base | rex_b];
    }
  } else if (rm == 5 && mod == 0) {
    rip_relative = true;
  } else {
    target += regs.r[rm | rex_b];
  }
  const std::size_t displacement = mod == 1 ? 1 : (mod == 2 || rip_relative) ? 4 : 0;
  if (k + displacement > count) return false;
  if (displacement) target += static_cast<std::uint64_t>(signed_bytes(bytes + k, displacement));
  k += displacement;
  if (rip_relative) target += address + k;
  if (p.address_32) target &= 0xFFFFFFFF;
  divisor = 0;
  return read_own_memory(reinterpret_cast<const void*>(target), &divisor, size) == size;
}

std::size_t read_instruction(const void* address, std::uint8_t* bytes) {
  return read_own_memory(address, bytes, kInstructionBytes);
}

bool is_privileged_instruction(const void* address) {
  std::uint8_t bytes[kInstructionBytes];
  return is_privileged_encoding(bytes, read_instruction(address, bytes));
}

}  // namespace platform
