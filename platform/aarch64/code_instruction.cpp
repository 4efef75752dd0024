// An AArch64 prefetch (PRFM) is a hint: it never faults, whatever its address.
#include "platform/code_instruction.h"

namespace platform {

bool is_prefetch_instruction(const void*) {
  return false;
}

}  // namespace platform
