// The jump point of the fault guard (platform/fault_guard.h), the one part of
// it that is the operating system's: a body ended by a fault is left from the
// code the fault was sent on to, after the system's handler has returned, with
// the non-local jump that suits that system (faults/guard_jump.cpp in each OS
// folder).
#pragma once

namespace platform {

// Calls body(argument) behind a jump point: true when the body returned,
// false when jump_back() left it. Not nested.
bool call_with_jump_point(void (*body)(void*), void* argument);

// Leaves the body of the running call_with_jump_point(), from any depth below
// it; that call then returns false.
[[noreturn]] void jump_back();

}  // namespace platform
