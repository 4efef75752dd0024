// The stop path: every failed check and every fault ends here, and so does a
// normal end. The stop sequence finalises the modules, writes the report when
// there was an error, flushes the channels, offers the screen to a host and
// ends the process with EXITCODE.
#pragma once

#include <cstdint>

#include "console/text_channel.h"

namespace runtime {

// The common stop: records number, address and frame, then HALT with the
// number's low 8 bits. Inside the caller walk of a report it only ends the walk.
[[noreturn]] void HANDLEERRORADDRFRAME(std::uint16_t number, void* address, void* frame);
// Takes the return address and saved frame pointer stored in `frame`.
[[noreturn]] void HANDLEERRORFRAME(std::uint16_t number, void* frame);
// HANDLEERRORFRAME with its own frame.
[[noreturn]] void HANDLEERROR(std::uint16_t number);
// For run-time routines: the caller's return point and frame.
[[noreturn]] void RUNERROR(std::uint16_t number);
[[noreturn]] void HALT(std::uint8_t code);
[[noreturn]] void DO_EXIT();

void INTERNALEXIT();

// One back-trace line per caller frame, from `frame` towards older frames.
void DUMP_STACK(console::TEXTREC& t, void* frame);

// Run at the final exit, after the stop sequence (the fault handler's
// removal); none by default.
using FinalExitHook = void (*)();
void set_final_exit_hook(FinalExitHook hook);

}  // namespace runtime
