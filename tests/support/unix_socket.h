// Unix sockets of the kinds the hand-off tests put into a rendezvous
// directory. Both throw when the socket cannot be made.
#pragma once

#include <string>

namespace testing_support {

// A socket file at `path` that nobody listens on, as a host that was killed
// leaves behind.
void leave_dead_socket(const std::string& path);

// A socket listening at `path` (the caller closes it).
int listen_at(const std::string& path, int backlog);

}  // namespace testing_support
