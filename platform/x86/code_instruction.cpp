// x86 processors may fault on a prefetch (PREFETCHh, PREFETCHW) of memory
// that is not there.
#include "platform/code_instruction.h"

#include "platform/x86_instruction.h"

namespace platform {

bool is_prefetch_instruction(const void* address) {
  std::uint8_t bytes[kInstructionBytes];
  return is_prefetch_encoding(bytes, read_instruction(address, bytes));
}

}  // namespace platform
