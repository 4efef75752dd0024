#include "runtime/fault_instruction.h"

#include "platform/process_memory.h"

namespace runtime {
namespace {

// The prefix bytes and an opcode of up to two bytes.
constexpr std::size_t kInstructionBytes = kMaxPrefixBytes + 2;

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

bool is_rex(std::uint8_t b) {
  return (b & 0xF0) == 0x40;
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

std::size_t read_instruction(const void* address, std::uint8_t* bytes) {
  return platform::read_own_memory(address, bytes, kInstructionBytes);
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

bool IS_PREFETCH(const void* address) {
  std::uint8_t bytes[kInstructionBytes];
  return is_prefetch_encoding(bytes, read_instruction(address, bytes));
}

bool is_privileged_instruction(const void* address) {
  std::uint8_t bytes[kInstructionBytes];
  return is_privileged_encoding(bytes, read_instruction(address, bytes));
}

}  // namespace runtime
