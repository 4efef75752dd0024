/*
 * Turns a byte stream into key events, keeping between calls what a chunk boundary can split: an
 * incomplete UTF-8 sequence in pending_ and, in after_cr_, a CR whose LF may still come. finish()
 * belongs after the last feed(), to flush an incomplete tail.
 */
#include "platform/linux/keys/stream_key_decoder.h"

#include "platform/linux/keys/key_sequences.h"
#include "platform/pc_keys.h"
#include "platform/utf8_step.h"

namespace platform {

void StreamKeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>& out) {
  pending_.append(bytes);
  std::size_t taken = 0;
  while (taken < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(taken);
    const auto b = static_cast<unsigned char>(rest[0]);
    // CR LF gives one Enter, even across two calls; LF LF gives two.
    const bool lf_after_cr = after_cr_ && b == '\n';
    after_cr_ = b == '\r';
    if (lf_after_cr) {
      ++taken;
    } else if (b == '\r' || b == '\n') {
      out.push_back(key_event(pc_key::kEnter, 0));
      ++taken;
    } else if (b < 0x20 || b == 0x7F) {
      const TypedKey typed = key_for_control_byte(b);
      out.push_back(key_event(typed.key, typed.modifiers));
      ++taken;
    } else {
      const Utf8Step step = decode_utf8(rest);
      if (step.kind == Utf8Kind::kPartial) break;
      append_character_keys(step.code_point, 0, out);
      taken += step.length;
    }
  }
  pending_.erase(0, taken);
}

void StreamKeyDecoder::finish(std::vector<KeyEvent>& out) {
  // The whole tail becomes one replacement character, however many bytes it has.
  if (!pending_.empty()) append_character_keys(kReplacementCharacter, 0, out);
  pending_.clear();
}

}  // namespace platform
