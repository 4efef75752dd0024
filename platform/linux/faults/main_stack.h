// Where a thread's stack lies: the main thread's found without the C
// library's stdio, any other's as the library keeps it.
#pragma once

#include "platform/linux/faults/fault_stacks.h"

namespace platform {

// The main thread's stack as pthread_getattr_np() gives it: from the page
// above __libc_stack_end down as far as the stack size limit allows, but not
// into the mapping below. Empty when it cannot be told.
StackRegion main_thread_stack();

// The calling thread's stack as pthread_getattr_np() gives it. Cheap for
// every thread but the main one.
StackRegion library_thread_stack();

}  // namespace platform
