// Arbitrary bytes, cut into reads at arbitrary times, must never crash the
// decoders, never leave a key event that says nothing (no character and no
// key), and always settle: once the deadline has passed, nothing waits.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/terminal/key_decoder.h"

namespace {

void check(const std::vector<platform::KeyEvent>& keys) {
  for (const auto& k : keys)
    if (k.character == 0 && k.virtual_key_code == 0 && k.virtual_scan_code == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  platform::KeyDecoder decoder;
  platform::StreamKeyDecoder stream;
  std::vector<platform::KeyEvent> keys;
  auto now = platform::KeyDecoder::TimePoint{};
  std::size_t i = 0;
  // Each read: one byte gives its length (low 5 bits) and the pause before it
  // (high 3 bits, in steps of 10 ms, so that some reads come after a
  // sequence's deadline and some within it).
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>(control & 0x1F, size - i);
    now += std::chrono::milliseconds(10 * (control >> 5));
    const std::string_view bytes(reinterpret_cast<const char*>(data + i), length);
    i += length;
    decoder.advance(now, keys);
    decoder.feed(bytes, now, keys);
    stream.feed(bytes, keys);
    if (const auto d = decoder.deadline(); d && *d < now) std::abort();
  }
  if (const auto d = decoder.deadline()) {
    decoder.advance(*d, keys);
    if (decoder.deadline()) std::abort();
  }
  decoder.finish(keys);
  stream.finish(keys);
  check(keys);
  return 0;
}
