// Which host sockets of a directory have a host listening on them, without
// trying each one: killed hosts leave their sockets behind, and a connection
// to each of thousands costs a run's end far more than reading the kernel's
// table of Unix sockets (/proc/net/unix) once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The handles of the sockets in `directory` that the kernel lists as
// listening, under a host's name or the one a host binds before it takes its
// own; in ascending order. False when the table cannot be read (no /proc):
// then only a connection tells. Never throws.
bool listening_host_handles(const char* directory, std::vector<std::uint32_t>& handles);

// The same from the text of such a table, heading line first.
bool listening_host_handles_in(const std::string& table, const char* directory,
                               std::vector<std::uint32_t>& handles);

// Tests read a table of their own instead of the kernel's (a missing file
// stands for a system without /proc); nullptr goes back to the kernel's.
void set_socket_table_for_tests(const char* path);

}  // namespace platform
