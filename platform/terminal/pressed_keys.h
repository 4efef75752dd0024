// The keys a terminal has reported pressed and not yet released, read from
// the terminal's bytes as they arrive. With the kitty keyboard protocol's key
// releases pushed, every press is followed by its release; a program that
// hands the terminal back between the two leaves the release to whatever
// reads the terminal next (the shell, which shows it as text). The program
// waits for these releases on its way out.
//
// Fixed storage and no allocation: the wait runs on the fatal signal path too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class PressedKeys {
 public:
  // More keys held at once than a hand holds: the rest is not followed.
  static constexpr std::size_t kMaxPressed = 16;

  // Reads the key reports in `bytes` (CSI number ; modifiers : event final,
  // the forms the protocol reports presses, repeats and releases in). A
  // report cut at the end of `bytes` is completed by the next call.
  void scan(const char* bytes, std::size_t count);
  std::size_t held() const { return count_; }
  // Forgets every key held, and any report half read.
  void clear();

 private:
  struct Key {
    std::uint32_t number;
    char final_byte;
  };
  void report(char final_byte);
  void press(Key key);
  void release(Key key);

  Key keys_[kMaxPressed] = {};
  std::size_t count_ = 0;

  enum class State : std::uint8_t { kText, kEscape, kParameters, kIgnored };
  State state_ = State::kText;
  // The parameters of the report being read: the field (0 the key number, 1
  // the modifiers and the event type) and the part of the field (0, or the
  // part after a colon).
  std::uint32_t number_ = 0;
  std::uint32_t event_ = 0;
  int field_ = 0;
  int part_ = 0;
  std::size_t length_ = 0;
};

}  // namespace platform
