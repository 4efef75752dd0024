// Which console the handle-based calls of console_api.h act on. The terminal
// backend attaches its console at process entry; the tests attach an
// in-memory one. A handle names the console only when it was attached to it;
// every console call on any other handle fails with ENOTTY.
#pragma once

#include "platform/terminal/console_model.h"

namespace platform {

struct ConsoleAttachment {
  bool input = false;   // standard input reads the console's events
  bool output = false;  // standard output is the console's screen buffer
  bool error = false;   // standard error is the console's screen buffer
};

// Makes `console` the process's console (nullptr: none). The console is not
// owned; it must outlive every call below.
void attach_console(ConsoleModel* console, ConsoleAttachment attachment);

}  // namespace platform
