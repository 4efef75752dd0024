// The bytes of a pipe or a file as typed keys: UTF-8 characters, and the
// control bytes as the keys that type them; LF, CR and CR LF each one Enter.
// Nothing is an escape sequence here: ESC is the Esc key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console_types.h"

namespace platform {

class StreamKeyDecoder {
 public:
  void feed(std::string_view bytes, std::vector<KeyEvent>& out);
  // The data has ended: a character cut short becomes U+FFFD.
  void finish(std::vector<KeyEvent>& out);

 private:
  std::string pending_;  // the start of a UTF-8 character
  bool after_cr_ = false;
};

}  // namespace platform
