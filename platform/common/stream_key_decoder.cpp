#include "platform/common/stream_key_decoder.h"

#include "platform/common/pc_keys.h"
#include "platform/common/plain_keys.h"
#include "platform/utf8.h"

namespace platform {

void StreamKeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>& out) {
  pending_.append(bytes);
  std::size_t taken = 0;
  while (taken < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(taken);
    const auto b = static_cast<unsigned char>(rest[0]);
    const bool lf_after_cr = after_cr_ && b == '\n';
    after_cr_ = b == '\r';
    if (lf_after_cr) {
      ++taken;
    } else if (b == '\r' || b == '\n') {
      out.push_back(key_event(pc_key::kEnter, 0));
      ++taken;
    } else {
      const std::size_t length = append_plain_key(rest, 0, out);
      if (length == 0) break;
      taken += length;
    }
  }
  pending_.erase(0, taken);
}

void StreamKeyDecoder::finish(std::vector<KeyEvent>& out) {
  if (!pending_.empty()) append_character_keys(kReplacementCharacter, 0, out);
  pending_.clear();
}

}  // namespace platform
