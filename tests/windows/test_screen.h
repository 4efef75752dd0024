// A console screen buffer of a given size for one test, blank in
// kStartAttributes, and the key events queued on the console's input, made
// with the console's own calls. The buffer is never made the active one, so
// that the test program's own output stays where it is.
#pragma once

#include <windows.h>

#include <string>

#include "platform/console_types.h"

namespace testing_support {

class TestScreen {
 public:
  static constexpr std::uint16_t kStartAttributes = 0x07;

  TestScreen(int width, int height);
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  platform::Handle handle() const { return reinterpret_cast<platform::Handle>(buffer_); }

  // Stores `text` from cell (x, y) on, with the start attributes.
  void put(int x, int y, const std::string& text);
  platform::CharInfo cell(int x, int y) const;
  // Row y's characters (ASCII only).
  std::string row_text(int y) const;

 private:
  HANDLE buffer_;
  int width_;
};

// The console's input handle ("CONIN$"), with nothing waiting in it.
HANDLE empty_console_input();

// Queues a key-down or key-up event on the console input.
void queue_key(HANDLE input, bool down, WORD virtual_key, WORD scan_code, WCHAR character,
               DWORD control_key_state = 0);

}  // namespace testing_support
