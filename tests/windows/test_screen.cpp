/*
 * Creates console screen buffers, writes and reads their cells, and puts key events into the
 * console's input queue. The constructor sizes a buffer and blanks it; put() then stores text that
 * cell() and row_text() read back, all through the one handle that the destructor closes. The
 * input functions share no state with the buffers: a test gets a handle from empty_console_input()
 * and passes it to queue_key().
 */
#include "tests/windows/test_screen.h"

#include <gtest/gtest.h>

namespace testing_support {

TestScreen::TestScreen(int width, int height)
    : buffer_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr)),
      width_(width) {
  EXPECT_NE(buffer_, INVALID_HANDLE_VALUE) << "no screen buffer: " << GetLastError();
  // The window first, so that it fits the smaller buffer.
  const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(buffer_, &info);
  if (info.dwSize.X > width || info.dwSize.Y > height) {
    EXPECT_TRUE(SetConsoleWindowInfo(buffer_, TRUE, &window)) << GetLastError();
  }
  // The console refuses a buffer smaller than its window in either direction, which is why a
  // larger one had its window cut down above.
  EXPECT_TRUE(SetConsoleScreenBufferSize(
      buffer_, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}))
      << GetLastError();
  // A window cannot reach beyond its buffer, so one that has to grow can do so only now.
  EXPECT_TRUE(SetConsoleWindowInfo(buffer_, TRUE, &window)) << GetLastError();
  EXPECT_TRUE(SetConsoleTextAttribute(buffer_, kStartAttributes));
  DWORD n = 0;
  // The attribute set above is for text written later as a stream; the cells already there must be
  // filled. put() stores characters alone, so its text shows in these attributes.
  FillConsoleOutputAttribute(buffer_, kStartAttributes, width * height, COORD{0, 0}, &n);
  FillConsoleOutputCharacterW(buffer_, L' ', width * height, COORD{0, 0}, &n);
}

TestScreen::~TestScreen() {
  CloseHandle(buffer_);
}

// Each byte becomes one UTF-16 unit without decoding, which suits ASCII text.
void TestScreen::put(int x, int y, const std::string& text) {
  std::wstring wide(text.begin(), text.end());
  DWORD n = 0;
  WriteConsoleOutputCharacterW(buffer_, wide.data(), static_cast<DWORD>(wide.size()),
                               COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}, &n);
}

platform::CharInfo TestScreen::cell(int x, int y) const {
  CHAR_INFO c{};
  // Both corners are inclusive, so equal corners make a region of one cell.
  SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x),
                    static_cast<SHORT>(y)};
  ReadConsoleOutputW(buffer_, &c, COORD{1, 1}, COORD{0, 0}, &region);
  return platform::CharInfo{static_cast<char16_t>(c.Char.UnicodeChar), c.Attributes};
}

std::string TestScreen::row_text(int y) const {
  std::wstring wide(static_cast<std::size_t>(width_), L'\0');
  DWORD n = 0;
  ReadConsoleOutputCharacterW(buffer_, wide.data(), static_cast<DWORD>(width_),
                              COORD{0, static_cast<SHORT>(y)}, &n);
  std::string text;
  // One character is added for each cell read, with '?' for what is not ASCII, so an index into
  // the text is a column. Trailing blanks stay.
  for (DWORD k = 0; k < n; ++k) text.push_back(wide[k] < 0x80 ? static_cast<char>(wide[k]) : '?');
  return text;
}

HANDLE empty_console_input() {
  // Opened at the first call and shared by the later ones, so a caller must not close it. The
  // flush below runs at each call.
  static HANDLE input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  FlushConsoleInputBuffer(input);
  return input;
}

void queue_key(HANDLE input, bool down, WORD virtual_key, WORD scan_code, WCHAR character,
               DWORD control_key_state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = scan_code;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = control_key_state;
  DWORD n = 0;
  // A failed ASSERT returns from this function only; the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_TRUE(WriteConsoleInputW(input, &record, 1, &n));
  ASSERT_EQ(n, 1u);
}

}  // namespace testing_support
