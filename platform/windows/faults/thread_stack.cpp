// The thread's stack runs from its allocation's base up to the top the
// thread information block gives; only its committed pages, not the guard
// page below them, can be read.
#include "platform/thread_stack.h"

#include <windows.h>

#include "platform/common/stop_stack.h"

namespace platform {
namespace {

// The thread information block of a 32-bit thread: fs:0x18 holds its own
// address.
const NT_TIB* thread_information_block() {
  const NT_TIB* tib;
  asm("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
}

}  // namespace

const std::uintptr_t kFrameAlignment = 4;

bool stack_contains(std::uintptr_t address, std::size_t size) {
  const StackRegion& spare = stop_stack();
  if (spare.contains(address)) return size <= spare.top - address;
  const NT_TIB* tib = thread_information_block();
  const auto top = reinterpret_cast<std::uintptr_t>(tib->StackBase);
  MEMORY_BASIC_INFORMATION stack{};
  if (!VirtualQuery(reinterpret_cast<void*>(top - 1), &stack, sizeof stack)) return false;
  const auto base = reinterpret_cast<std::uintptr_t>(stack.AllocationBase);
  if (address < base || address > top || size > top - address) return false;
  MEMORY_BASIC_INFORMATION page{};
  if (!VirtualQuery(reinterpret_cast<void*>(address), &page, sizeof page)) return false;
  return page.State == MEM_COMMIT && !(page.Protect & (PAGE_GUARD | PAGE_NOACCESS)) &&
         size <= reinterpret_cast<std::uintptr_t>(page.BaseAddress) + page.RegionSize - address;
}

}  // namespace platform
