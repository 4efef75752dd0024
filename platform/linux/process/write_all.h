// Writing a whole buffer to a descriptor, as one blocking write would, from
// anywhere: a signal handler included (only write() and poll() are called,
// nothing is allocated).
#pragma once

#include <cstddef>

namespace platform {

// Writes `size` bytes to `fd`. One policy for every caller, whatever the
// descriptor is:
//  - EINTR: the write is made again; a signal must not cut a frame of the
//    screen or a line of the report in two.
//  - A short write: the rest follows; a pipe or a pty takes what it has room
//    for.
//  - EAGAIN: poll() waits until the descriptor takes more. The descriptor may
//    have been left non-blocking by someone sharing it (a shell, an earlier
//    program on the same tty); the bytes are then still ours to deliver, and
//    dropping them would garble the screen or lose the report.
//  - Any other failure: stop, false, errno says why.
//  - A write that takes nothing: stop, true, `*written` short; the descriptor
//    would take nothing again.
// `*written` (when given) is the number of bytes written in every case.
bool write_all(int fd, const void* data, std::size_t size, std::size_t* written = nullptr);

}  // namespace platform
