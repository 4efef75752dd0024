#include "platform/terminal/pressed_keys.h"

namespace platform {
namespace {

constexpr char kEsc = 0x1b;
// A key report is short; a longer sequence is something else.
constexpr std::size_t kMaxReportLength = 64;
// Past this a number is no key's; it only has to stay one.
constexpr std::uint32_t kNumberCap = 0x10FFFF;
constexpr std::uint32_t kReleaseEvent = 3;

// The final bytes of the protocol's key reports: CSI u for most keys, the
// legacy forms for the cursor keys, Home, End, F1 to F4 and the ~ keys.
bool is_key_report_final(char c) {
  switch (c) {
    case 'u':
    case '~':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'H':
    case 'P':
    case 'Q':
    case 'S':
      return true;
    default:
      return false;
  }
}

}  // namespace

void PressedKeys::clear() {
  count_ = 0;
  state_ = State::kText;
}

void PressedKeys::scan(const char* bytes, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const char c = bytes[k];
    if (c == kEsc) {
      state_ = State::kEscape;
      continue;
    }
    switch (state_) {
      case State::kText:
        break;
      case State::kEscape:
        state_ = c == '[' ? State::kParameters : State::kText;
        number_ = 0;
        event_ = 0;
        field_ = 0;
        part_ = 0;
        length_ = 0;
        break;
      case State::kParameters:
      case State::kIgnored:
        if (++length_ > kMaxReportLength) {
          state_ = State::kText;
        } else if (c >= 0x40 && c <= 0x7e) {
          if (state_ == State::kParameters) report(c);
          state_ = State::kText;
        } else if (c >= 0x20 && c <= 0x2f) {
          // An intermediate byte: a sequence, but no key report.
          state_ = State::kIgnored;
        } else if (c < 0x30 || c > 0x3f) {
          // A control code or a byte no sequence holds: the sequence is broken.
          state_ = State::kText;
        } else if (state_ == State::kIgnored) {
          // The rest of a sequence that reports no key.
        } else if (c >= '0' && c <= '9') {
          const std::uint32_t digit = static_cast<std::uint32_t>(c - '0');
          if (field_ == 0 && part_ == 0 && number_ <= kNumberCap) number_ = number_ * 10 + digit;
          if (field_ == 1 && part_ == 1 && event_ <= kNumberCap) event_ = event_ * 10 + digit;
        } else if (c == ';') {
          ++field_;
          part_ = 0;
        } else if (c == ':') {
          ++part_;
        } else {
          // A private marker (<, =, >, ?): a terminal's answer, no key.
          state_ = State::kIgnored;
        }
        break;
    }
  }
}

void PressedKeys::report(char final_byte) {
  if (!is_key_report_final(final_byte)) return;
  // The cursor keys and the like leave out the number 1.
  const Key key{number_ == 0 ? 1 : number_, final_byte};
  if (event_ == kReleaseEvent)
    release(key);
  else
    press(key);
}

void PressedKeys::press(Key key) {
  for (std::size_t k = 0; k < count_; ++k)
    if (keys_[k].number == key.number && keys_[k].final_byte == key.final_byte) return;
  if (count_ < kMaxPressed) keys_[count_++] = key;
}

void PressedKeys::release(Key key) {
  for (std::size_t k = 0; k < count_; ++k)
    if (keys_[k].number == key.number && keys_[k].final_byte == key.final_byte) {
      keys_[k] = keys_[--count_];
      return;
    }
}

}  // namespace platform
