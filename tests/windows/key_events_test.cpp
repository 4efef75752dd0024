// Key events on a real Windows console, queued with WriteConsoleInputW: what
// the platform layer hands on, and the key codes the keyboard layer makes of
// them. And a standard input that is a pipe, read as typed keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/console_api.h"
#include "platform/windows/console/stream_input.h"
#include "tests/windows/test_screen.h"

namespace {

using testing_support::empty_console_input;
using testing_support::queue_key;

// Only the type changes: the result is the same handle, and whoever opened it still has to close
// it.
platform::Handle as_handle(HANDLE h) {
  return reinterpret_cast<platform::Handle>(h);
}

// Types 7 on the console input after a pause.
DWORD WINAPI type_7_later(void* input) {
  // Gives the test's own thread time to be waiting in READKEY before the key arrives.
  Sleep(200);
  queue_key(static_cast<HANDLE>(input), true, '7', 0x08, L'7');
  return 0;
}

TEST(WindowsKeyEvents, QueuedEventsComeBackInOrderWithTheirFields) {
  HANDLE input = empty_console_input();
  queue_key(input, true, 'A', 0x1E, L'a', SHIFT_PRESSED);
  queue_key(input, false, 'A', 0x1E, L'a', SHIFT_PRESSED);
  queue_key(input, true, VK_LEFT, 0x4B, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED);
  std::uint32_t waiting = 0;
  ASSERT_TRUE(platform::get_number_of_console_input_events(as_handle(input), waiting));
  EXPECT_EQ(waiting, 3u);

  platform::InputEvent events[8];
  std::uint32_t count = 0;
  ASSERT_TRUE(platform::read_console_input(as_handle(input), events, 8, count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(events[0].event_type, platform::kKeyEventType);
  EXPECT_EQ(events[0].key, (platform::KeyEvent{true, 1, 'A', 0x1E, u'a', platform::kShiftPressed}));
  EXPECT_FALSE(events[1].key.key_down);
  EXPECT_EQ(events[2].key,
            (platform::KeyEvent{true, 1, VK_LEFT, 0x4B, 0,
                                platform::kEnhancedKey | platform::kLeftCtrlPressed}));
  ASSERT_TRUE(platform::get_number_of_console_input_events(as_handle(input), waiting));
  EXPECT_EQ(waiting, 0u) << "nothing is left";
}

TEST(WindowsKeyEvents, WaitingEventsComeInOneReadUpToWhatItTakes) {
  HANDLE input = empty_console_input();
  queue_key(input, true, 'A', 0x1E, L'a');
  queue_key(input, false, 'A', 0x1E, L'a');
  queue_key(input, true, 'B', 0x30, L'b');
  platform::InputEvent events[8];
  std::uint32_t count = 0;
  ASSERT_TRUE(platform::read_console_input(as_handle(input), events, 2, count));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(events[0].key, (platform::KeyEvent{true, 1, 'A', 0x1E, u'a', 0}));
  EXPECT_FALSE(events[1].key.key_down);
  ASSERT_TRUE(platform::read_console_input(as_handle(input), events, 8, count));
  ASSERT_EQ(count, 1u) << "the rest, in one read";
  EXPECT_EQ(events[0].key.character, u'b');
  std::uint32_t waiting = 0;
  ASSERT_TRUE(platform::get_number_of_console_input_events(as_handle(input), waiting));
  EXPECT_EQ(waiting, 0u);
}

// The keyboard layer reads the standard input handle: the console's input.
class WindowsKeyboard : public ::testing::Test {
 protected:
  // READKEY hands out an extended key in two calls, so something is kept between calls. Events and
  // key state are both cleared, or one test's leftovers would be read by the next.
  void SetUp() override {
    input_ = empty_console_input();
    console::reset_key_state();
  }
  HANDLE input_ = nullptr;
};

// Twelve events give seven codes. Shift on its own and the release of a key give none, an extended
// key gives 0 and then its code, and an Alt keypad number gives one character when Alt is
// released.
TEST_F(WindowsKeyboard, CharactersExtendedKeysAndAltKeypadCodesBecomeKeyCodes) {
  queue_key(input_, true, 'X', 0x2D, L'x');
  queue_key(input_, false, 'X', 0x2D, L'x');
  queue_key(input_, true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED);
  queue_key(input_, true, VK_LEFT, 0x4B, 0, ENHANCED_KEY);
  queue_key(input_, true, VK_F1, 0x3B, 0, SHIFT_PRESSED);
  // Alt held, keypad 6 and 5, Alt released: character 65.
  queue_key(input_, true, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED);
  queue_key(input_, true, VK_NUMPAD6, 0x4D, 0, LEFT_ALT_PRESSED);
  queue_key(input_, false, VK_NUMPAD6, 0x4D, 0, LEFT_ALT_PRESSED);
  queue_key(input_, true, VK_NUMPAD5, 0x4C, 0, LEFT_ALT_PRESSED);
  queue_key(input_, false, VK_NUMPAD5, 0x4C, 0, LEFT_ALT_PRESSED);
  // This event carries no character itself; the 65 is built from the digits as 6 * 10 + 5.
  queue_key(input_, false, VK_MENU, 0x38, 0, 0);
  queue_key(input_, true, VK_RETURN, 0x1C, L'\r');

  std::vector<std::uint16_t> codes;
  // In order: x, then 0 and 75 for Left, 0 and 84 for F1 with Shift, 65 from the keypad, and 13
  // for Enter.
  for (int k = 0; k < 7; ++k) codes.push_back(console::READKEY());
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{u'x', 0, 75, 0, 84, 65, 13}));
  EXPECT_FALSE(console::KEYPRESSED());
}

// Keys read together are kept in the lookahead: the console is not asked
// again for them.
TEST_F(WindowsKeyboard, KeysReadTogetherAreAnsweredFromTheLookahead) {
  queue_key(input_, true, 'A', 0x1E, L'a');
  queue_key(input_, false, 'A', 0x1E, L'a');
  queue_key(input_, true, 'B', 0x30, L'b');
  EXPECT_EQ(console::READKEY(), u'a');
  std::uint32_t waiting = 0;
  ASSERT_TRUE(platform::get_number_of_console_input_events(as_handle(input_), waiting));
  EXPECT_EQ(waiting, 0u) << "all three events came in the first read";
  EXPECT_TRUE(console::KEYPRESSED());
  EXPECT_EQ(console::READKEY(), u'b');
  EXPECT_FALSE(console::KEYPRESSED());
}

TEST_F(WindowsKeyboard, ReadKeyWaitsForAKeyWithoutTakingTheCpu) {
  HANDLE input = input_;
  HANDLE typist = CreateThread(nullptr, 0, type_7_later, input, 0, nullptr);
  ASSERT_NE(typist, nullptr);
  FILETIME created, ended, kernel_before, user_before, kernel_after, user_after;
  // Counts the processor time of this thread alone, so the typing thread adds nothing to it.
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel_before, &user_before);
  EXPECT_EQ(console::READKEY(), u'7');
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel_after, &user_after);
  WaitForSingleObject(typist, INFINITE);
  CloseHandle(typist);
  // A FILETIME comes in two halves of 32 bits. The high half is widened before the shift, since
  // shifting a 32-bit value by 32 is undefined.
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // Spinning for 200 ms would cost about 2,000,000 ticks of 100 ns.
  const std::uint64_t spent =
      ticks(kernel_after) - ticks(kernel_before) + ticks(user_after) - ticks(user_before);
  // The limit is 100 ms of processor time, half of the pause, which leaves room for the work of
  // reading the key.
  EXPECT_LT(spent, 1000000u) << "100 ns ticks spent while waiting";
}

TEST(WindowsStreamInput, APipesBytesAreTypedKeysAndItsEndEndsTheKeys) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  DWORD n = 0;
  // Five bytes but four keys: the carriage return and line feed together give a single 13, and the
  // line feed alone gives a 13 as well.
  ASSERT_TRUE(WriteFile(write_end, "4\r\n2\n", 5, &n, nullptr));
  // Closed before reading, because a pipe reports its end only when no writer is left. The bytes
  // already written stay readable.
  CloseHandle(write_end);

  const platform::Handle console_input = platform::get_std_handle(platform::StdHandle::kInput);
  platform::set_std_handle(platform::StdHandle::kInput, as_handle(read_end));
  platform::use_stream_input(as_handle(read_end));
  console::reset_key_state();
  std::vector<std::uint16_t> codes;
  bool ended = false;
  // The limit of 10 stops the loop if the end is never reported. The code that comes with the end
  // is not a key and is left out.
  while (!ended && codes.size() < 10) {
    const std::uint16_t code = console::READKEY(&ended);
    if (!ended) codes.push_back(code);
  }
  // The console is made standard input again before the pipe is closed, so the standard handle
  // never names a closed one.
  platform::set_std_handle(platform::StdHandle::kInput, console_input);
  CloseHandle(read_end);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{u'4', 13, u'2', 13}));
  EXPECT_TRUE(ended);
}

}  // namespace
