// Terminal bytes to key events, as a console would have delivered them. A
// pure object: bytes and the time they arrived go in, key events come out, and
// deadline() tells when a sequence that is still incomplete has to be settled
// (a lone Esc is told from the start of a sequence only by the time that
// passes after it).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_types.h"

namespace platform {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // How long an incomplete sequence waits for the rest, from its first byte.
  // Terminals send a sequence in one write, so its bytes come within a few
  // milliseconds even over a network; a person's next key comes later.
  static constexpr std::chrono::milliseconds kSequenceTimeout{50};
  // Longer "sequences" are noise: they are dropped up to their end.
  static constexpr std::size_t kMaxSequenceLength = 128;

  // Decodes `bytes`, which arrived at `now`. Whatever was waiting past its
  // deadline before `now` is settled first.
  void feed(std::string_view bytes, TimePoint now, std::vector<KeyEvent>& out);
  // Settles what has waited until its deadline, if `now` is past it.
  void advance(TimePoint now, std::vector<KeyEvent>& out);
  // Settles everything now: the input has ended.
  void finish(std::vector<KeyEvent>& out);
  // When advance() has something to settle; none while nothing waits.
  std::optional<TimePoint> deadline() const;

 private:
  enum class Discard { kNone, kControlSequence, kString };

  // Decodes from the front of pending_ until it is empty or holds only the
  // start of a sequence. Returns the number of bytes taken.
  std::size_t decode(std::vector<KeyEvent>& out);
  // Bytes of a sequence that was too long, up to its end.
  std::size_t skip_discarded(std::string_view rest, bool& waiting);
  void settle_incomplete(std::vector<KeyEvent>& out);

  std::string pending_;
  TimePoint pending_since_{};
  Discard discard_ = Discard::kNone;
  TimePoint discard_since_{};
};

}  // namespace platform
