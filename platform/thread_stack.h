// Where the calling thread's stacks lie, so that a walk over frame pointers
// can tell a frame from a stray value before it reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Whether the `size` bytes at `address` lie wholly within a stack of the
// calling thread: its own, or the stack the fault stop runs on.
bool stack_contains(std::uintptr_t address, std::size_t size);

// The alignment every frame pointer of the program has: the stack's alignment
// at a call, with the return address and the saved frame pointer below it (16
// bytes on x86-64 Linux; 4 on 32-bit Windows, whose stack is kept only
// 4-byte aligned).
extern const std::uintptr_t kFrameAlignment;

}  // namespace platform
