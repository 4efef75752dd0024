// Process services: handle types, writes to handles, the last error, the
// executable's own path and the process exit. Exit hooks let a backend put the
// tty back on every way out; they must be async-signal-safe, because the fatal
// signal path runs them too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_types.h"

namespace platform {

// True when the handle is a character device (a tty, /dev/null and the like).
bool is_character_device(Handle h);

// Writes bytes; false with last_error() set when the write fails.
bool write_file(Handle h, const void* data, std::uint32_t count, std::uint32_t* written);

// One read of up to `count` bytes, as much as the handle has to give now (a
// pipe or a terminal may give less than a full buffer); `done` 0 is the end of
// the data. False with last_error() set when the read fails.
bool read_handle(Handle h, void* buffer, std::uint32_t count, std::uint32_t& done);

// The operating system's number for the last failure of a call (errno on
// Linux, GetLastError on Windows).
int last_error();

// The full path of the running executable, by the name it was started with
// (a symbolic link to it stays the link, as a module's path on Windows is the
// one it was loaded by).
std::string module_file_name();

using ExitHook = void (*)();
// At most a handful of hooks; they run in reverse order of registration.
void add_exit_hook(ExitHook hook);
void run_exit_hooks();

// Runs the exit hooks and ends the process at once with the code's low 8 bits.
[[noreturn]] void exit_process(std::uint32_t code);

}  // namespace platform
