// Where the calling thread's stacks lie, so that a walk over frame pointers
// can tell a frame from a stray value before it reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Whether the `size` bytes at `address` lie wholly within a stack of the
// calling thread: its own, or the stack the fault stop runs on.
bool stack_contains(std::uintptr_t address, std::size_t size);

}  // namespace platform
