// Arbitrary bytes, cut into reads at arbitrary times, must never crash the
// decoders, never leave a key event that says nothing (no character and no
// key), and always settle: once the deadline has passed, nothing waits. The
// follower of pressed keys reads the same bytes: it never holds more than its
// room, and a key pressed and released after them is not held.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/common/stream_key_decoder.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pressed_keys.h"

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
  platform::PressedKeys pressed;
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
    pressed.scan(bytes.data(), bytes.size());
    if (pressed.held() > platform::PressedKeys::kMaxPressed) std::abort();
    if (const auto d = decoder.deadline(); d && *d < now) std::abort();
  }
  if (const auto d = decoder.deadline()) {
    decoder.advance(*d, keys);
    if (decoder.deadline()) std::abort();
  }
  decoder.finish(keys);
  stream.finish(keys);
  check(keys);
  // Whatever came before, a report that starts afresh is read.
  const std::size_t held = pressed.held();
  constexpr std::string_view kNewKey = "\x1b\x1b[57399u\x1b[57399;1:3u";
  pressed.scan(kNewKey.data(), kNewKey.size());
  if (pressed.held() != held) std::abort();
  return 0;
}
