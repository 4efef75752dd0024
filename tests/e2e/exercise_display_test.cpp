// How the matrix and the sum look on the final screen: values rounded for the
// display only, signs of values that round to zero, values wider than their
// field, values too small for a double, and a locale that writes "," for the
// decimal point.
#include <gtest/gtest.h>
#include <locale.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"

namespace {

using testing_support::Element;
using testing_support::screen_of;
using testing_support::screen_text;
using testing_support::ScreenPos;
using testing_support::start_exercise;
using testing_support::type_matrix;
using testing_support::typed_matrix;

struct DisplayCase {
  const char* name;
  std::vector<Element> elements;  // of order 3; the others are 0
  std::vector<std::string> matrix_rows;
  std::string result_line;
};

// The case's name, in the test's name and its failure messages.
void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs the given order to the final wait and checks the whole screen there,
// then that Enter ends the run with 0.
void expect_final_screen(const std::vector<std::string>& env, int order,
                         const std::vector<Element>& elements,
                         const std::vector<std::string>& matrix_rows,
                         const std::string& result_line) {
  auto s = start_exercise(env);
  ASSERT_TRUE(type_matrix(*s, std::to_string(order), order, typed_matrix(order, elements)));
  // Two empty lines, the heading, an empty line, the rows, an empty line and
  // the two result lines.
  const int waiting_row = 4 + order + 3;
  ASSERT_TRUE(s->wait_until([&] {
    return s->cursor() == ScreenPos{waiting_row, 0};
  })) << screen_text(*s);
  s->settle();
  std::vector<std::string> expected = {"", "", "      MATRICA", ""};
  expected.insert(expected.end(), matrix_rows.begin(), matrix_rows.end());
  expected.insert(expected.end(),
                  {"", "Summa elementov lezhashih vyshe i nizhe perese4enija", result_line});
  EXPECT_EQ(s->rows(), screen_of(expected));
  s->send("\r");
  ASSERT_TRUE(s->wait_exit());
  EXPECT_EQ(s->exit_code(), 0);
}

class ExerciseDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ExerciseDisplay, FinalScreen) {
  expect_final_screen({}, 3, GetParam().elements, GetParam().matrix_rows, GetParam().result_line);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExerciseDisplay,
    ::testing::Values(
        // A value that rounds to zero keeps its minus sign, in the matrix and
        // in the sum (-0.4 + -0.4 + 0).
        DisplayCase{"NegativeZero",
                    {{1, 1, "-0.4"}, {1, 2, "-0.4"}},
                    {"   -0   -0    0", "    0    0    0", "    0    0    0"},
                    "glavnoj i pobo4noj diagonalej  =   -0"},
        // Six digits in a field of five: the field grows and what follows in
        // the row moves right, here right up against it.
        DisplayCase{"WiderThanItsField",
                    {{1, 1, "123456"}, {1, 2, "123456"}},
                    {"123456123456    0", "    0    0    0", "    0    0    0"},
                    "glavnoj i pobo4noj diagonalej  =123456"},
        DisplayCase{"NegativeTotal",
                    {{3, 2, "-7"}},
                    {"    0    0    0", "    0    0    0", "    0   -7    0"},
                    "glavnoj i pobo4noj diagonalej  =   -7"},
        // Halves round away from zero; only the number counts of "5 6".
        DisplayCase{"Rounding",
                    {{1, 1, "2.5"}, {1, 2, "-2.5"}, {2, 2, "5 6"}, {3, 2, "0.5"}},
                    {"    3   -3    0", "    0    5    0", "    0    1    0"},
                    "glavnoj i pobo4noj diagonalej  =   -2"},
        // Too small for a normal double: stored as a subnormal, no stop. The
        // sum keeps its sign, which a zero would not: 0 + -0 is 0.
        DisplayCase{"Subnormal",
                    {{1, 2, "-1e-320"}},
                    {"    0   -0    0", "    0    0    0", "    0    0    0"},
                    "glavnoj i pobo4noj diagonalej  =   -0"},
        // Too small even for a subnormal: stored as -0, no stop, and the sum
        // is 0.
        DisplayCase{"BelowTheSubnormals",
                    {{1, 2, "-1e-4000"}},
                    {"    0   -0    0", "    0    0    0", "    0    0    0"},
                    "glavnoj i pobo4noj diagonalej  =    0"},
        // From 1e36 up the scientific form, a blank in the place of the sign.
        DisplayCase{"Scientific",
                    {{1, 2, "1e36"}, {3, 2, "-3e36"}},
                    {"    0 1.000000000000000E+036    0", "    0    0    0",
                     "    0-3.000000000000000E+036    0"},
                    "glavnoj i pobo4noj diagonalej  =-2.000000000000000E+036"}));

// Each addition is made in extended precision and rounded to a double as it
// is stored. Upper sector of order 5: 2^53, then 1 and 1; each 2^53 + 1 is a
// tie that rounds to the even 2^53, so S1 stays 2^53 (kept in extended it
// would grow to 2^53 + 2). Lower sector: 1 + 2^-52 at (5,3) alone. Their sum,
// 2^53 + 1 + 2^-52, rounds to 2^53 + 1 in extended and that tie to 2^53; added
// in double precision it would round straight up to 2^53 + 2.
TEST(ExerciseSums, EachAdditionIsExtendedAndRoundedToADoubleAsItIsStored) {
  expect_final_screen(
      {}, 5, {{1, 2, "9007199254740992"}, {1, 3, "1"}, {1, 4, "1"}, {5, 3, "1.0000000000000002"}},
      {"    09007199254740992    1    1    0", "    0    0    0    0    0",
       "    0    0    0    0    0", "    0    0    0    0    0", "    0    0    1    0    0"},
      "glavnoj i pobo4noj diagonalej  =9007199254740992");
}

// The check script generates the locale; without it the program would keep
// "." and this test could not tell anything.
TEST(ExerciseLocale, ACommaLocaleReadsBothSeparatorsAndWritesAComma) {
  locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(german, static_cast<locale_t>(0)) << "locale de_DE.UTF-8 is not installed";
  freelocale(german);
  // 2,5 and 2.5 are both 2.5 (shown as 3); the sum is 1e36 + 1e36.
  expect_final_screen(
      {"LC_ALL=de_DE.UTF-8"}, 3, {{1, 1, "2,5"}, {1, 2, "1e36"}, {3, 2, "1e36"}, {3, 3, "2.5"}},
      {"    3 1,000000000000000E+036    0", "    0    0    0", "    0 1,000000000000000E+036    3"},
      "glavnoj i pobo4noj diagonalej  = 2,000000000000000E+036");
}

}  // namespace
