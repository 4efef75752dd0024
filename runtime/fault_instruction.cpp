/*
 * Forwards the fault handler's prefetch test, made only after access violations.
 */
#include "runtime/fault_instruction.h"

#include "platform/code_instruction.h"

namespace runtime {

bool IS_PREFETCH(const void* address) {
  return platform::is_prefetch_instruction(address);
}

}  // namespace runtime
