// The stacks the fault handling needs beside the thread's own: one the signal
// handler runs on (the thread's stack may be the thing that ran out) and one
// the stop runs on after a stack overflow; and where the thread's own stack
// lies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stack_region.h"

namespace platform {

// Anonymous memory with an inaccessible page below it, so that running off
// the bottom faults instead of writing into a neighbour. Empty when it cannot
// be had.
StackRegion map_stack_region(std::size_t size);

// The calling thread's own stack, as far as it may grow. Found once per thread
// (not in a signal handler: the first call must come before).
const StackRegion& own_stack();

// The stop's stack, mapped once by set_up_stop_stack().
void set_up_stop_stack();
const StackRegion& stop_stack();

// The stack size limit in bytes; UINT64_MAX for none.
std::uint64_t stack_size_limit();

}  // namespace platform
