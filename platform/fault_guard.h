// A stretch of code that a fault or a run-time error may end early: the caller
// walk of a report. A stop that arrives while it runs leaves it through
// leave_guarded(), and run_guarded() returns as if the body had ended.
#pragma once

namespace platform {

// Runs body(argument); true when it ended by itself, false when
// leave_guarded() ended it. Not nested.
bool run_guarded(void (*body)(void*), void* argument);

// Whether run_guarded() is running a body now.
bool guarded_running();

// Ends the body that run_guarded() is running, from any depth below it.
[[noreturn]] void leave_guarded();

}  // namespace platform
