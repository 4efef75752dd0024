// Key input from outside the process: a terminal's bytes decoded into key
// events, or the bytes of a pipe or file taken as typed keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/console_model.h"

namespace platform {

// Keys from a terminal in raw mode on `fd`. `already_read` holds bytes that
// arrived before the source existed (typed while start-up waited for the
// terminal's answers); they are decoded first. A wait also ends when
// `wake_fd` (when not -1) becomes readable: something other than a key wants
// the program's thread.
std::unique_ptr<InputSource> make_terminal_input(int fd, std::string already_read,
                                                 int wake_fd = -1);

// Keys from a pipe or a file on `fd`: each byte (UTF-8 decoded) is a typed
// key, LF, CR and CR LF are Enter. At the end of the data wait() is false.
std::unique_ptr<InputSource> make_stream_input(int fd);

}  // namespace platform
