/*
 * Unpacking runs an outside tool through the shell and turns its exit into a gtest result. The
 * other two helpers work on one terminal session in order: the first types the input that
 * overflows, the second waits for the stop and then checks each line of the report on screen.
 */
#include "tests/package/unpacked_package.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/support/error_report.h"
#include "tests/support/exercise_dialogue.h"

namespace testing_support {

::testing::AssertionResult shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // The status is a wait status, so it is decoded first; -1 means that no child was made.
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed (status " << status << "): " << command;
}

::testing::AssertionResult unpack_deb(const std::string& deb, const ScratchDirectory& into) {
  return shell("dpkg-deb -x '" + deb + "' '" + into.path() + "'");
}

::testing::AssertionResult unpack_zip(const std::string& zip, const ScratchDirectory& into) {
  return shell("unzip -q '" + zip + "' -d '" + into.path() + "'");
}

void type_overflowing_element(PtySession& s) {
  ASSERT_TRUE(answer(s, kOrderPrompt, "2"));
  ASSERT_TRUE(answer(s, element_prompt(1, 1), "1e400"));
}

void expect_overflow_report_named_from_the_package(PtySession& s) {
  ASSERT_TRUE(stopped_with(s, 205, 2, element_prompt(1, 2),
                           {"READREAL", "INPUTOUTPUT", "main", "EXE_ENTRY"}));
  const auto report = find_error_report(screen_lines(s));
  ASSERT_TRUE(report.has_value()) << screen_text(s);
  // "  $0040...  NAME,  line N of SOURCE"
  static const std::regex line(R"(  \$[0-9A-F]{8}  [A-Z_a-z]+,  line [0-9]+ of (.*))");
  // The closing slash keeps a longer directory name from matching and leaves the rest relative:
  // with "/p/", "/p/src/a.pas" gives "src/a.pas".
  const std::string fixed = SECTORSUM_INSTALLED_SOURCE_PATH "/";
  for (const std::string& text : report->lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    const std::string source = m[1];
    ASSERT_TRUE(source.starts_with(fixed)) << text;
    // The prefix check above must come first, as substr throws when the source is shorter than the
    // prefix.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(SECTORSUM_SOURCE_DIR) + "/" +
                                                 source.substr(fixed.size())))
        << text;
  }
}

}  // namespace testing_support
