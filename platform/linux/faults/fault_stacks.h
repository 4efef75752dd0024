// The stacks the fault handling needs beside the thread's own: one the signal
// handler runs on (the thread's stack may be the thing that ran out) and one
// the stop runs on after a stack overflow; and where the thread's own stack
// lies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/common/stack_region.h"
#include "platform/common/stop_stack.h"

namespace platform {

// Anonymous memory with an inaccessible page below it, so that running off
// the bottom faults instead of writing into a neighbour. Empty when it cannot
// be had.
StackRegion map_stack_region(std::size_t size);

// The calling thread's own stack, as far as it may grow. Found once per
// thread, at the first call. The main thread's is read from /proc/self/maps
// with calls a signal handler may make, so its first call may come in the
// handler; another thread's is asked of the C library, which a handler may
// not do: prepare_own_stack() finds it beforehand.
const StackRegion& own_stack();
// Before a handler may need own_stack(): finds it now unless the calling
// thread is the main thread, whose stack is looked for only once a fault or
// a back-trace needs it (reading /proc/self/maps costs as much as the rest of
// the fault handler's installation).
void prepare_own_stack();

// The stack size limit in bytes; UINT64_MAX for none.
std::uint64_t stack_size_limit();

}  // namespace platform
