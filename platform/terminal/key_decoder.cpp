#include "platform/terminal/key_decoder.h"

#include "platform/common/pc_keys.h"
#include "platform/terminal/key_sequences.h"
#include "platform/utf8.h"

namespace platform {

void KeyDecoder::feed(std::string_view bytes, TimePoint now, std::vector<KeyEvent>& out) {
  if (const auto d = deadline(); d && *d < now) advance(now, out);
  const std::size_t carried = pending_.size();
  const bool was_discarding = discard_ != Discard::kNone;
  const TimePoint carried_since = was_discarding ? discard_since_ : pending_since_;
  pending_.append(bytes);
  const std::size_t taken = decode(out);
  pending_.erase(0, taken);
  if (discard_ != Discard::kNone) {
    discard_since_ = now;
  } else if (!pending_.empty()) {
    // The wait of an incomplete sequence runs from its first byte. A sequence
    // that begins among carried bytes began when they came: an ESC held back
    // by a discarded string came with the read that started the discard's
    // current wait.
    pending_since_ = taken >= carried ? now : carried_since;
  }
}

void KeyDecoder::advance(TimePoint now, std::vector<KeyEvent>& out) {
  if (discard_ != Discard::kNone) {
    if (now < discard_since_ + kSequenceTimeout) return;
    discard_ = Discard::kNone;
    pending_.clear();
    return;
  }
  if (pending_.empty() || now < pending_since_ + kSequenceTimeout) return;
  settle_incomplete(out);
}

void KeyDecoder::finish(std::vector<KeyEvent>& out) {
  if (discard_ != Discard::kNone) {
    discard_ = Discard::kNone;
    pending_.clear();
  }
  if (!pending_.empty()) settle_incomplete(out);
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
  if (discard_ != Discard::kNone) return discard_since_ + kSequenceTimeout;
  if (!pending_.empty()) return pending_since_ + kSequenceTimeout;
  return std::nullopt;
}

std::size_t KeyDecoder::decode(std::vector<KeyEvent>& out) {
  std::size_t taken = 0;
  while (taken < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(taken);
    if (discard_ != Discard::kNone) {
      bool waiting = false;
      taken += skip_discarded(rest, waiting);
      if (waiting) break;
      continue;
    }
    const auto b = static_cast<unsigned char>(rest[0]);
    if (b == kEsc) {
      SequenceMatch m = match_escape_sequence(rest);
      if (m.kind == SequenceMatchKind::kPartial) {
        if (rest.size() <= kMaxSequenceLength) break;
        // Too long to be a key: dropped with whatever of it is still to come.
        const std::size_t introducer = rest.find_first_not_of(kEsc);
        const char kind = introducer == std::string_view::npos ? '[' : rest[introducer];
        discard_ = kind == '[' || kind == 'O' ? Discard::kControlSequence : Discard::kString;
        taken = pending_.size();
        break;
      }
      for (const KeyEvent& k : m.keys) out.push_back(k);
      taken += m.length;
    } else {
      const std::size_t length = append_plain_key(rest, 0, out);
      if (length == 0) break;
      taken += length;
    }
  }
  return taken;
}

std::size_t KeyDecoder::skip_discarded(std::string_view rest, bool& waiting) {
  const auto b = static_cast<unsigned char>(rest[0]);
  if (discard_ == Discard::kControlSequence) {
    if (is_parameter_byte(b) || is_intermediate_byte(b)) return 1;
    discard_ = Discard::kNone;
    return is_final_byte(b) ? 1 : 0;
  }
  // A string runs to BEL or ST (ESC \).
  if (b == '\a') {
    discard_ = Discard::kNone;
    return 1;
  }
  if (b != kEsc) return 1;
  if (rest.size() == 1) {
    waiting = true;
    return 0;
  }
  discard_ = Discard::kNone;
  return rest[1] == '\\' ? 2 : 0;
}

void KeyDecoder::settle_incomplete(std::vector<KeyEvent>& out) {
  const std::string_view p = pending_;
  if (p[0] != kEsc) {
    // The start of a UTF-8 character whose rest never came.
    append_character_keys(kReplacementCharacter, 0, out);
  } else if (p.size() == 1) {
    out.push_back(key_event(pc_key::kEscape, 0));
  } else if (static_cast<unsigned char>(p[1]) >= 0x80) {
    append_character_keys(kReplacementCharacter, kLeftAltPressed, out);
  } else if (p.size() == 2) {
    // ESC and one more byte that could have begun a sequence (ESC [, ESC O,
    // ESC ESC, ...): Alt with that key.
    append_plain_key(p.substr(1), kLeftAltPressed, out);
  }
  // Anything longer is a sequence cut short: dropped whole.
  pending_.clear();
}

}  // namespace platform
