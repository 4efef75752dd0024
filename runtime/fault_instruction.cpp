/*
 * Copies the readable bytes at an address, then decodes just those; with none readable the count
 * is 0 and the answer false.
 */
#include "runtime/fault_instruction.h"

#include "platform/x86_instruction.h"

namespace runtime {

bool IS_PREFETCH(const void* address) {
  std::uint8_t bytes[platform::kInstructionBytes];
  return platform::is_prefetch_encoding(bytes, platform::read_instruction(address, bytes));
}

}  // namespace runtime
