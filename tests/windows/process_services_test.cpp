// The process services and the code page on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/io_result.h"
#include "platform/code_page.h"
#include "platform/decimal_separator.h"
#include "platform/process.h"

namespace {

platform::Handle as_handle(HANDLE h) {
  return reinterpret_cast<platform::Handle>(h);
}

TEST(WindowsProcess, APipeCarriesBytesAndItsClosedWriterIsTheEnd) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_FALSE(platform::is_character_device(as_handle(read_end)));
  std::uint32_t written = 0;
  ASSERT_TRUE(platform::write_file(as_handle(write_end), "hello", 5, &written));
  EXPECT_EQ(written, 5u);
  // With the last writer gone, a read of the emptied pipe returns instead of waiting.
  CloseHandle(write_end);
  char bytes[16];
  std::uint32_t done = 0;
  ASSERT_TRUE(platform::read_handle(as_handle(read_end), bytes, sizeof bytes, done));
  EXPECT_EQ(std::string(bytes, done), "hello");
  // The end of the pipe is a successful read of 0 bytes, which is how a caller tells it from a
  // failure.
  ASSERT_TRUE(platform::read_handle(as_handle(read_end), bytes, sizeof bytes, done));
  EXPECT_EQ(done, 0u);
  CloseHandle(read_end);
}

TEST(WindowsProcess, TheConsoleIsACharacterDevice) {
  // CONOUT$ names the console's active screen buffer even when standard output is redirected, so
  // the test does not depend on where its results go.
  HANDLE console_output =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console_output, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(platform::is_character_device(as_handle(console_output)));
  CloseHandle(console_output);
}

TEST(WindowsProcess, AFailedCallLeavesItsErrorForTheIoResult) {
  std::uint32_t written = 0;
  EXPECT_FALSE(platform::write_file(platform::kInvalidHandle, "x", 1, &written));
  // Read straight after the failed call, since a later call may replace the thread's error.
  EXPECT_EQ(platform::last_error(), ERROR_INVALID_HANDLE);
  console::INOUTRES = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  console::ERRNO2INOUTRES();
  EXPECT_EQ(console::INOUTRES, 6) << "below 19 the error is taken as it is";
  SetLastError(ERROR_BROKEN_PIPE);
  console::ERRNO2INOUTRES();
  EXPECT_EQ(console::INOUTRES, 109);
  // This error is 32 and becomes 5, while 6 and 109 above come through unchanged.
  SetLastError(ERROR_SHARING_VIOLATION);
  console::ERRNO2INOUTRES();
  EXPECT_EQ(console::INOUTRES, 5);
  console::INOUTRES = 0;
}

TEST(WindowsProcess, TheModuleFileNameIsThisProgramsFullPath) {
  const std::string path = platform::module_file_name();
  // The colon at index 1 means that a single drive letter comes first, so the path is a full one.
  EXPECT_EQ(path.find(":\\"), 1u) << path;
  // Tied to the name of the test executable; renaming the program means changing it here too.
  EXPECT_TRUE(path.ends_with("\\windows_platform_tests.exe")) << path;
}

TEST(WindowsCodePage, AsciiTextMapsToItselfAndAnUnknownUnitNarrowsToAQuestionMark) {
  EXPECT_EQ(platform::ansi_to_wide("Summa = 1", 9), u"Summa = 1");
  EXPECT_EQ(platform::wide_to_ansi(u"A[1, 2]", 7), "A[1, 2]");
  // This character has no counterpart in the code page, so the question mark takes its place.
  EXPECT_EQ(platform::wide_to_ansi(u'\x263A'), '?');
  EXPECT_EQ(platform::ansi_to_wide('\x7f'), u'\x7f');
}

TEST(WindowsLocale, TheSeparatorIsTheLocalesOwnOneByteText) {
  char expected[8] = {};
  const int n = GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, expected, sizeof expected);
  // The count returned includes the closing NUL, so 2 means exactly one byte of text. For a longer
  // separator or a failed call, which returns 0, the expected result is 0.
  EXPECT_EQ(platform::user_decimal_separator(), n == 2 ? expected[0] : 0);
}

}  // namespace
