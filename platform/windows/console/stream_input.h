// Standard input that is no console (a pipe or a file): its bytes as typed
// keys, as the console layer reads keys. The console calls on the standard
// input handle go here then, since the console's own calls fail on such a
// handle.
#pragma once

#include <cstdint>

#include "platform/console_types.h"

namespace platform {

// True when standard input is read as a stream (decided once, at start-up).
bool standard_input_is_stream();
void use_stream_input(Handle h);

std::uint32_t stream_events_waiting();
bool take_stream_event(InputEvent& event);
// Blocks until a key has arrived; false at the end of the data.
bool wait_stream_input();

}  // namespace platform
