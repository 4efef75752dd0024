// Fuzz input read as edits to a valid input, so that the fuzzer reaches
// inputs that are nearly consistent, which raw bytes seldom are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Each three bytes: a 16-bit little-endian offset and the byte to put there;
// an offset past the end cuts `bytes` to a length below it first.
inline std::string edited(std::string bytes, const std::uint8_t* data, std::size_t size) {
  for (std::size_t k = 0; k + 2 < size; k += 3) {
    const std::size_t offset = data[k] | static_cast<std::size_t>(data[k + 1]) << 8;
    if (offset >= bytes.size()) bytes.resize(offset % (bytes.size() + 1));
    if (offset < bytes.size()) bytes[offset] = static_cast<char>(data[k + 2]);
  }
  return bytes;
}

}  // namespace fuzzing
