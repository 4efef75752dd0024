// Room on a file system kept for a file still to come: a file whose space is
// allocated now, so that writing over its bytes later takes no more of the
// file system's space, however full it has become meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Creates the file at `path` (replacing one there) with `bytes` bytes
// allocated to it, and that size. False, with the reason in `error` and no
// file left behind, when the file system does not have the room or cannot
// allocate it ahead (a file system that cannot is one whose room is unsure).
bool allocate_file(const std::string& path, std::uint64_t bytes, std::string& error);

// Whether this process may write a file of `bytes` bytes at all: false, with
// the reason in `error`, under a file-size limit below that, which makes
// writing over a room allocated before the limit came fail as well.
bool may_write_file_of(std::uint64_t bytes, std::string& error);

}  // namespace platform
