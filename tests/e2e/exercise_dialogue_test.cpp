// The matrix exercise run as a person runs it: the order and the elements
// typed at their prompts, the matrix and the sum on the cleared window, the
// wait for Enter, for orders from below 0 up to 11.
#include "tests/support/exercise_dialogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::answer;
using testing_support::element_prompt;
using testing_support::kOrderPrompt;
using testing_support::PtySession;
using testing_support::screen_of;
using testing_support::screen_text;
using testing_support::ScreenPos;
using testing_support::start_exercise;
using testing_support::stopped_with;
using testing_support::terminal_sees_each_write;
using testing_support::type_matrix;
using testing_support::worked_example_elements;
using testing_support::worked_example_final_rows;

// How long a test watches to be satisfied that the program is still running. Where wait_exit gets
// this limit the expected answer is false, so a passing test spends the whole 300 ms there; a
// shorter limit could miss a program that ends a little late.
constexpr auto kWhile = std::chrono::milliseconds(300);
// Innermost routine first: the one that stopped, then its callers outwards.
const std::vector<std::string> kFromInputOutput = {"INPUTOUTPUT", "main", "EXE_ENTRY"};

std::string order_line(const std::string& order) {
  return std::string(kOrderPrompt) + order;
}

// Times the prompts for elements were written, over the whole run.
int prompts_written(const PtySession& s) {
  // Counts "A[" in the whole output rather than on the screen, so prompts that scrolled off or
  // were cleared still count. A count above 0 is compared only under terminal_sees_each_write(); a
  // count of 0 needs no such condition.
  int count = 0;
  for (std::size_t at = s.output().find("A["); at != std::string::npos;
       at = s.output().find("A[", at + 1))
    ++count;
  return count;
}

// Waits until the result stands on the screen and the cursor has gone to the
// start of the line below it, where the final read waits.
::testing::AssertionResult waits_for_enter_at(PtySession& s, int row) {
  // Text and cursor are tested in one condition because the text can be on the screen before the
  // line end after it has moved the cursor. The row is 7 plus the number of matrix rows: four
  // heading lines, the matrix, a blank line and two lines of text.
  if (!s.wait_until([&] {
        return s.screen().contains("glavnoj i pobo4noj diagonalej  =") &&
               s.cursor() == ScreenPos{row, 0};
      }))
    return ::testing::AssertionFailure() << "no result with the cursor below it\n"
                                         << screen_text(s);
  s.settle();
  // Having the result on the screen is not enough: the run must also stay alive without a key, or
  // the person would not get to read it.
  if (s.wait_exit(kWhile))
    return ::testing::AssertionFailure() << "ended without Enter\n" << screen_text(s);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ends_with_0_after_enter(PtySession& s) {
  // The steps depend on their order: the exit code means something only after the exit, and the
  // tty mode is looked at last, once the program has ended.
  s.send("\r");
  if (!s.wait_exit()) return ::testing::AssertionFailure() << "still running after Enter";
  if (s.exit_code() != 0) return ::testing::AssertionFailure() << "exit code " << s.exit_code();
  if (!s.wait_for_tty_mode_back())
    return ::testing::AssertionFailure() << "the tty mode is not back";
  return ::testing::AssertionSuccess();
}

TEST(ExerciseDialogue, WorkedExampleOfOrder3) {
  auto s = start_exercise();
  const auto& elements = worked_example_elements();
  // The last element is held back and later typed without Enter, because its Enter brings up the
  // result on a cleared window and the entry lines could no longer be compared.
  ASSERT_TRUE(
      type_matrix(*s, "3", 3, std::vector<std::string>(elements.begin(), elements.end() - 1)));
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(3, 3)));
  s->send("9");
  ASSERT_TRUE(s->wait_for_prompt("A[3, 3] = ? 9"));
  EXPECT_EQ(s->rows(), screen_of({
                           "Vvedite koli4estvo strok i stolbcov - 3",
                           "A[1, 1] = ? 1",
                           "A[1, 2] = ? 2.4",
                           "A[1, 3] = ? 3",
                           "A[2, 1] = ? 4",
                           "A[2, 2] = ? 5",
                           "A[2, 3] = ? 6",
                           "A[3, 1] = ? 7",
                           "A[3, 2] = ? 8.4",
                           "A[3, 3] = ? 9",
                       }));
  // Row 0 holds the order, so the ninth element is on row 9; its prompt takes 12 columns and the
  // digit one, which leaves the cursor at column 13.
  EXPECT_EQ(s->cursor(), (ScreenPos{9, 13}));

  s->send("\r");
  ASSERT_TRUE(waits_for_enter_at(*s, 10));
  EXPECT_EQ(s->rows(), screen_of(worked_example_final_rows()));
  EXPECT_EQ(s->cursor(), (ScreenPos{10, 0}));
  EXPECT_TRUE(ends_with_0_after_enter(*s));
}

class ExerciseOrderBelow1 : public ::testing::TestWithParam<const char*> {};

TEST_P(ExerciseOrderBelow1, AsksForNoElementAndSumsTo0) {
  auto s = start_exercise();
  ASSERT_TRUE(answer(*s, kOrderPrompt, GetParam()));
  // No matrix rows, so the cursor waits on row 7 + 0.
  ASSERT_TRUE(waits_for_enter_at(*s, 7));
  EXPECT_EQ(s->rows(), screen_of({
                           "",
                           "",
                           "      MATRICA",
                           "",
                           "",
                           "Summa elementov lezhashih vyshe i nizhe perese4enija",
                           "glavnoj i pobo4noj diagonalej  =    0",
                       }));
  EXPECT_EQ(prompts_written(*s), 0);
  EXPECT_TRUE(ends_with_0_after_enter(*s));
}

// Zero, an ordinary negative number and the lowest value of a signed 16-bit integer.
INSTANTIATE_TEST_SUITE_P(Orders, ExerciseOrderBelow1, ::testing::Values("0", "-5", "-32768"));

// The single element lies on both diagonals, hence in neither sector, and the sum is 0 although
// the element is 5.
TEST(ExerciseDialogue, Order1AsksForOneElementAndShowsIt) {
  auto s = start_exercise();
  ASSERT_TRUE(type_matrix(*s, "1", 1, {"5"}));
  ASSERT_TRUE(waits_for_enter_at(*s, 8));
  EXPECT_EQ(s->rows(), screen_of({
                           "",
                           "",
                           "      MATRICA",
                           "",
                           "    5",
                           "",
                           "Summa elementov lezhashih vyshe i nizhe perese4enija",
                           "glavnoj i pobo4noj diagonalej  =    0",
                       }));
  if (terminal_sees_each_write()) {
    EXPECT_EQ(prompts_written(*s), 1);
  }
  EXPECT_TRUE(ends_with_0_after_enter(*s));
}

// Right-aligned in at least five columns: 5 gives four spaces and the digit, 100 gives two spaces
// and the number.
std::string field_of_5(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d", value);
  return text;
}

TEST(ExerciseDialogue, Order10ScrollsThroughItsHundredPromptsAndShowsTenRowsOfTen) {
  // Numbers the elements row by row from 1 to 100, so each value tells its place: value(4, 5) is
  // 35. A swapped row and column would show.
  auto value = [](int i, int j) { return (i - 1) * 10 + j; };
  std::vector<std::string> typed;
  std::vector<std::string> entry_lines = {order_line("10")};
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j) {
      typed.push_back(std::to_string(value(i, j)));
      entry_lines.push_back(element_prompt(i, j) + typed.back());
    }
  auto s = start_exercise();
  ASSERT_TRUE(type_matrix(*s, "10", 10, std::vector<std::string>(typed.begin(), typed.end() - 1)));
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(10, 10)));
  s->send("100");
  ASSERT_TRUE(s->wait_for_prompt("A[10, 10] = ? 100"));
  // 101 lines on 25 rows: the last 25 stand on the screen, the cursor on the
  // bottom row, and the 76 before them went up into the scrollback.
  EXPECT_EQ(s->rows(), std::vector<std::string>(entry_lines.end() - 25, entry_lines.end()));
  // The prompt for [10, 10] is 14 columns wide, and "100" brings the cursor to column 17.
  EXPECT_EQ(s->cursor(), (ScreenPos{24, 17}));
  if (terminal_sees_each_write()) {
    EXPECT_EQ(s->scrollback(),
              std::vector<std::string>(entry_lines.begin(), entry_lines.end() - 25));
  }

  s->send("\r");
  ASSERT_TRUE(waits_for_enter_at(*s, 17));
  std::vector<std::string> shown = {"", "", "      MATRICA", ""};
  for (int i = 1; i <= 10; ++i) {
    std::string row;
    for (int j = 1; j <= 10; ++j) row += field_of_5(value(i, j));
    shown.push_back(row);
  }
  // Upper sector: 2..9, 13..18, 24..27, 35 and 36 (310); lower sector: 92..99,
  // 83..88, 74..77, 65 and 66 (1710).
  shown.insert(shown.end(), {"", "Summa elementov lezhashih vyshe i nizhe perese4enija",
                             "glavnoj i pobo4noj diagonalej  = 2020"});
  EXPECT_EQ(s->rows(), screen_of(shown));
  // The first and the tenth matrix row written out in full, so that the layout does not rest on
  // field_of_5 alone.
  EXPECT_EQ(s->rows()[4], "    1    2    3    4    5    6    7    8    9   10");
  EXPECT_EQ(s->rows()[13], "   91   92   93   94   95   96   97   98   99  100");
  if (terminal_sees_each_write()) {
    EXPECT_EQ(prompts_written(*s), 100);
  }
  EXPECT_TRUE(ends_with_0_after_enter(*s));
}

// The two error numbers tell where the run stopped: "x" fails as a number with 106, while "11"
// gets through the reading and stops with 201.
struct Order11Case {
  const char* typed_at_column_11;
  int number;
};

void PrintTo(const Order11Case& c, std::ostream* os) {
  *os << '"' << c.typed_at_column_11 << "\" for column 11 stops with " << c.number;
}

class ExerciseOrder11 : public ::testing::TestWithParam<Order11Case> {};

TEST_P(ExerciseOrder11, ReadsTheValueForColumn11AndThenStops) {
  std::vector<std::string> row_1;
  std::vector<std::string> lines = {order_line("11")};
  for (int j = 1; j <= 10; ++j) {
    row_1.push_back(std::to_string(j));
    lines.push_back(element_prompt(1, j) + row_1.back());
  }
  auto s = start_exercise();
  ASSERT_TRUE(type_matrix(*s, "11", 11, row_1));
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 11)));
  // The eleventh prompt is on the screen and the program must still be waiting there; a stop
  // before the read would end it within this time.
  EXPECT_FALSE(s->wait_exit(kWhile)) << "the value for column 11 is read first";
  s->send(std::string(GetParam().typed_at_column_11) + "\r");
  // The order line and eleven element lines fill rows 0 to 11, so the report is expected on row
  // 12.
  ASSERT_TRUE(stopped_with(*s, GetParam().number, 12, "", kFromInputOutput));
  lines.push_back(element_prompt(1, 11) + GetParam().typed_at_column_11);
  const std::vector<std::string> rows = s->rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 12), lines);
  if (terminal_sees_each_write()) {
    // Eleven prompts, so none was written for a second matrix row.
    EXPECT_EQ(prompts_written(*s), 11);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ExerciseOrder11,
                         ::testing::Values(Order11Case{"11", 201}, Order11Case{"x", 106}));

TEST(ExerciseDialogue, EnterAloneAtAPromptWaitsOnTheNextLineWithoutRepeatingThePrompt) {
  auto s = start_exercise();
  ASSERT_TRUE(answer(*s, kOrderPrompt, "2"));
  ASSERT_TRUE(answer(*s, element_prompt(1, 1), ""));
  // The order is on row 0 and the unanswered prompt on row 1, so the read goes on at the start of
  // row 2.
  ASSERT_TRUE(s->wait_until([&] { return s->cursor() == ScreenPos{2, 0}; }));
  EXPECT_FALSE(s->wait_exit(kWhile));
  s->send("7\r");
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 2)));
  // The compared rows carry no trailing blanks, so the prompts appear without their last space;
  // the cursor at column 12 shows that it was written.
  EXPECT_EQ(s->rows(), screen_of({order_line("2"), "A[1, 1] = ?", "7", "A[1, 2] = ?"}));
  EXPECT_EQ(s->cursor(), (ScreenPos{3, 12}));
}

class ExerciseFinalWait : public ::testing::TestWithParam<const char*> {};

TEST_P(ExerciseFinalWait, IgnoresWhatIsTypedAndEndsWith0OnlyAtEnter) {
  auto s = start_exercise();
  ASSERT_TRUE(answer(*s, kOrderPrompt, "0"));
  ASSERT_TRUE(waits_for_enter_at(*s, 7));
  const std::string typed = GetParam();
  s->send(typed);
  // Waits for the echo, so the check that the run goes on starts after the text has arrived.
  ASSERT_TRUE(s->wait_for_prompt(typed)) << screen_text(*s);
  EXPECT_EQ(s->row(7), typed);
  EXPECT_FALSE(s->wait_exit(kWhile)) << "ended before Enter";
  EXPECT_TRUE(ends_with_0_after_enter(*s));
}

// At a number prompt, "x" stops the run with 106 and "1e400" leads to 205. Ending with 0 here
// shows that the final read does not take the text as a number.
INSTANTIATE_TEST_SUITE_P(Typed, ExerciseFinalWait, ::testing::Values("123 abc", "1e400", "x"));

}  // namespace
