// Telling a stack overflow from any other access fault. The main thread's
// stack grows down on demand, up to the stack size limit, and the kernel keeps
// a guard gap of free address space below it; an access that finds no mapping
// in that stretch, or just below the stack pointer, is the stack running out.
#pragma once

#include <cstdint>

namespace platform {

// The kernel's stack guard gap (256 pages) and some room for a frame that
// jumps past it.
inline constexpr std::uint64_t kStackGuardGap = (256 + 16) * 4096;

// `top`: the stack's top (0 while it is not known); `size_limit`: the stack
// size limit in bytes, UINT64_MAX for none. The access is one that found no
// mapping at `address`, made with the stack pointer at `sp`.
bool is_stack_overflow_access(std::uintptr_t address, std::uintptr_t sp, std::uintptr_t top,
                              std::uint64_t size_limit);

}  // namespace platform
