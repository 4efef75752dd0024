// The Windows tests of the platform layer (tests/windows) run under Wine, on
// a console of their own: a terminal, which Wine's console draws on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/pty_session.h"

namespace {

using testing_support::PtySession;

TEST(WindowsPlatform, TheWindowsTestsPassOnWinesConsole) {
  PtySession s({.program = SECTORSUM_WINE,
                .args = {SECTORSUM_WINE_PLATFORM_TESTS, "--gtest_brief=1"},
                .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all"},
                .rows = 60,
                .cols = 160});
  ASSERT_TRUE(s.wait_exit(std::chrono::seconds(60)));
  std::string shown;
  for (const std::string& row : s.scrollback()) shown += row + "\n";
  for (const std::string& row : s.rows())
    if (!row.empty()) shown += row + "\n";
  EXPECT_EQ(s.exit_code(), 0) << shown;
  EXPECT_NE(shown.find("[  PASSED  ]"), std::string::npos) << shown;
}

}  // namespace
