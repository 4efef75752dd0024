// A Windows program without a console at all (started detached, its output
// a file or a pipe) has no screen buffer for the console calls on standard
// output. It gets one of our own, as on Linux: a screen buffer whose window
// is written to standard output as plain text (PlainTextRenderer), lines
// ended by CR LF as text files are on Windows.
#pragma once

#include "platform/console_types.h"
#include "platform/terminal/console_model.h"

namespace platform {

// Standard output `h` gets the plain text console.
void use_plain_text_output(Handle h);
// The plain text console when `h` is its handle; null otherwise.
ConsoleModel* plain_text_output(Handle h);
// What is drawn goes out before the program waits for a key.
void present_plain_text_before_input();

}  // namespace platform
