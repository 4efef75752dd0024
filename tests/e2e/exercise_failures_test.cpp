// Every way the matrix exercise stops with a run-time error, seen at the
// terminal: where in the dialogue the report comes, what stands on the screen
// then, which routines the report names, and the exit code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"

namespace {

using testing_support::answer;
using testing_support::Element;
using testing_support::element_prompt;
using testing_support::find_report;
using testing_support::kOrderPrompt;
using testing_support::screen_lines;
using testing_support::start_exercise;
using testing_support::stopped_with;
using testing_support::type_matrix;
using testing_support::typed_matrix;

const std::vector<std::string> kFromInputOutput = {"INPUTOUTPUT", "main", "EXE_ENTRY"};
const std::vector<std::string> kFromSumma = {"SUMMA", "main", "EXE_ENTRY"};
// The overflow left by the store of the element before, reported as the real
// read clears its target.
const std::vector<std::string> kAsTheReadBegins = {"READREAL", "INPUTOUTPUT", "main", "EXE_ENTRY"};
// An overflow while the typed number is worked out: the reader's own routines,
// then the read and its caller.
const std::vector<std::string> kFromTheRead = {"...", "READREAL", "INPUTOUTPUT", "main",
                                               "EXE_ENTRY"};

struct OrderCase {
  const char* typed;
  int number;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << '"' << c.typed << "\" stops with " << c.number;
}

class ExerciseBadOrder : public ::testing::TestWithParam<OrderCase> {};

// The report comes on the line below the order, and no element is asked for.
TEST_P(ExerciseBadOrder, StopsRightAfterTheOrderLine) {
  auto s = start_exercise();
  ASSERT_TRUE(answer(*s, kOrderPrompt, GetParam().typed));
  ASSERT_TRUE(stopped_with(*s, GetParam().number, 1, "", kFromInputOutput));
  EXPECT_EQ(s->row(0), std::string(kOrderPrompt) + GetParam().typed);
  EXPECT_EQ(s->output().find("A["), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orders, ExerciseBadOrder,
                         ::testing::Values(OrderCase{"abc", 106}, OrderCase{"2.5", 106},
                                           OrderCase{"3x", 106}, OrderCase{"2147483648", 106},
                                           OrderCase{"32768", 201}, OrderCase{"-32769", 201},
                                           OrderCase{"40000", 201}, OrderCase{"2147483647", 201}));

// Ctrl+C while the order prompt waits for a key. The interrupt finds the
// program inside the C library's wait; the report names the routine that waits
// for the key, at the return point of its call into the library, the same on
// every run, and the walk goes on from that routine up to the entry.
TEST(ExerciseInterrupt, CtrlCAtThePromptNamesTheWaitingRoutineAtAStableAddress) {
  std::string first_address;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    auto s = start_exercise();
    ASSERT_TRUE(s->wait_for_prompt(kOrderPrompt));
    if (testing_support::exercise_program().under_wine) {
      // On Windows Ctrl+C is the console's: its default handler ends the
      // process at once, without a report (docs/windows.md).
      s->send("\x03");
      ASSERT_TRUE(s->wait_exit());
      EXPECT_FALSE(find_report(screen_lines(*s)).has_value());
      return;
    }
    ASSERT_TRUE(s->wait_until_polling());
    s->send("\x03");
    ASSERT_TRUE(
        stopped_with(*s, 217, 0, kOrderPrompt, {"...", "INPUTOUTPUT", "main", "EXE_ENTRY"}));
    const auto report = find_report(screen_lines(*s));
    ASSERT_TRUE(report.has_value());
    ASSERT_FALSE(report->routines.empty());
    EXPECT_EQ(report->trace_addresses.front(), report->address);
    EXPECT_EQ(report->routines.front(), "wait");
    if (run == 0) first_address = report->address;
    EXPECT_EQ(report->address, first_address);
  }
}

struct ElementCase {
  const char* order;
  int columns;
  std::vector<std::string> typed;  // the last one stops the run
  int number;
  // Whether the next element's prompt is written before the stop.
  bool next_prompt_shown;
  std::vector<std::string> routines;
};

void PrintTo(const ElementCase& c, std::ostream* os) {
  *os << "order " << c.order << ", \"" << c.typed.back() << "\" for element " << c.typed.size()
      << " stops with " << c.number;
}

class ExerciseBadElement : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ExerciseBadElement, StopsAtThatPlaceOfTheEntry) {
  const ElementCase& c = GetParam();
  auto s = start_exercise();
  ASSERT_TRUE(type_matrix(*s, c.order, c.columns, c.typed));
  const int count = static_cast<int>(c.typed.size());
  const std::string before =
      c.next_prompt_shown ? element_prompt(count / c.columns + 1, count % c.columns + 1) : "";
  ASSERT_TRUE(stopped_with(*s, c.number, c.typed.size() + 1, before, c.routines));
  std::vector<std::string> entry = {std::string(kOrderPrompt) + c.order};
  for (int k = 0; k < count; ++k)
    entry.push_back(element_prompt(k / c.columns + 1, k % c.columns + 1) + c.typed[k]);
  const std::vector<std::string> rows = s->rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + count + 1), entry);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ExerciseBadElement,
    ::testing::Values(
        // Not a number: the check after the read, before the index checks.
        ElementCase{"2", 2, {"abc"}, 106, false, kFromInputOutput},
        ElementCase{"2", 2, {"1", "2", "1.2.3"}, 106, false, kFromInputOutput},
        ElementCase{"2", 2, {"1,5"}, 106, false, kFromInputOutput},
        // Beyond the extended range: inside the read.
        ElementCase{"2", 2, {"1e4933"}, 205, false, kFromTheRead},
        ElementCase{"2", 2, {"7", "1e-4933"}, 205, false, kFromTheRead},
        ElementCase{"2", 2, {"0e5000"}, 205, false, kFromTheRead},
        // Beyond the double range, not the last element: the next prompt is
        // written, and the stop comes as its read begins.
        ElementCase{"2", 2, {"1e400"}, 205, true, kFromTheRead},
        ElementCase{"3", 3, {"1", "2", "-1e400"}, 205, true, kFromTheRead},
        ElementCase{
            "3", 3, {"1", "2", "3", "4", "5", "6", "7", "1.8e308"}, 205, true, kFromTheRead}));

// Keys typed ahead for the element after an overflowing one are never taken:
// the read of that element stops before it takes a key.
TEST(ExerciseDoubleOverflow, TheNextPromptStandsAndNothingTypedThereIsTaken) {
  auto s = start_exercise();
  ASSERT_TRUE(answer(*s, kOrderPrompt, "2"));
  ASSERT_TRUE(s->wait_for_prompt(element_prompt(1, 1)));
  s->send("1e400\r77\r");
  ASSERT_TRUE(stopped_with(*s, 205, 2, element_prompt(1, 2), kAsTheReadBegins));
  EXPECT_EQ(s->row(1), "A[1, 1] = ? 1e400");
  // Taken keys would be echoed before the report; its addresses may hold 77.
  const std::string before_report = s->output().substr(0, s->output().find("Runtime error"));
  EXPECT_EQ(before_report.find("77"), std::string::npos);
  EXPECT_EQ(s->output().find("A[2, 1]"), std::string::npos);
}

struct LastElementCase {
  const char* order;
  std::vector<std::string> typed;
};

void PrintTo(const LastElementCase& c, std::ostream* os) {
  *os << "order " << c.order << ", \"" << c.typed.back() << "\" for the last element";
}

class ExerciseLastElementOverflow : public ::testing::TestWithParam<LastElementCase> {};

// The window is cleared and the heading written; the stop comes as the first
// element is taken for the display.
TEST_P(ExerciseLastElementOverflow, StopsUnderTheHeadingBeforeTheFirstRow) {
  auto s = start_exercise();
  const int columns = std::stoi(GetParam().order);
  ASSERT_TRUE(type_matrix(*s, GetParam().order, columns, GetParam().typed));
  ASSERT_TRUE(stopped_with(*s, 205, 4, "", kFromInputOutput));
  const std::vector<std::string> rows = s->rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
            (std::vector<std::string>{"", "", "      MATRICA", ""}));
}

INSTANTIATE_TEST_SUITE_P(Orders, ExerciseLastElementOverflow,
                         ::testing::Values(LastElementCase{"2", {"1", "2", "3", "1e400"}},
                                           LastElementCase{"1", {"-1e400"}}));

struct SumCase {
  const char* name;
  int order;
  std::vector<Element> elements;
  std::vector<std::string> screen_at_the_stop;  // the rows above the report
  std::vector<std::string> after_the_report;
};

void PrintTo(const SumCase& c, std::ostream* os) {
  *os << c.name;
}

class ExerciseSumOverflow : public ::testing::TestWithParam<SumCase> {};

TEST_P(ExerciseSumOverflow, StopsInSummaWithTheScreenAsItStands) {
  const SumCase& c = GetParam();
  auto s = start_exercise();
  ASSERT_TRUE(type_matrix(*s, std::to_string(c.order), c.order, typed_matrix(c.order, c.elements)));
  ASSERT_TRUE(
      stopped_with(*s, 205, c.screen_at_the_stop.size(), "", kFromSumma, c.after_the_report));
  const std::vector<std::string> rows = s->rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.screen_at_the_stop.size()),
            c.screen_at_the_stop);
}

INSTANTIATE_TEST_SUITE_P(
    Sums, ExerciseSumOverflow,
    ::testing::Values(
        // S1 overflows at (1,3), its last element: reported as S2 is cleared.
        SumCase{"UpperAtItsEnd",
                4,
                {{1, 2, "1e308"}, {1, 3, "1e308"}},
                {
                    "",
                    "",
                    "      MATRICA",
                    "",
                    "    0 1.000000000000000E+308 1.000000000000000E+308    0",
                    "    0    0    0    0",
                    "    0    0    0    0",
                    "    0    0    0    0",
                    "",
                },
                {}},
        // S1 overflows at (1,3) of five: reported at the addition of (1,4).
        SumCase{"UpperInTheMiddle",
                5,
                {{1, 2, "1e308"}, {1, 3, "1e308"}},
                {
                    "",
                    "",
                    "      MATRICA",
                    "",
                    "    0 1.000000000000000E+308 1.000000000000000E+308    0    0",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "",
                },
                {}},
        // S2 overflows at (4,3), its last element: reported as S is formed.
        SumCase{"LowerAtItsEnd",
                4,
                {{4, 2, "-1e308"}, {4, 3, "-1e308"}},
                {
                    "",
                    "",
                    "      MATRICA",
                    "",
                    "    0    0    0    0",
                    "    0    0    0    0",
                    "    0    0    0    0",
                    "    0-1.000000000000000E+308-1.000000000000000E+308    0",
                    "",
                },
                {}},
        // S2 overflows at (5,3) of five: reported at the addition of (5,4).
        SumCase{"LowerInTheMiddle",
                5,
                {{5, 2, "1e308"}, {5, 3, "1e308"}},
                {
                    "",
                    "",
                    "      MATRICA",
                    "",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "    0    0    0    0    0",
                    "    0 1.000000000000000E+308 1.000000000000000E+308    0    0",
                    "",
                },
                {}},
        // S1 and S2 are finite, their sum is not: the first result line stands,
        // the second comes out of the channel after the report, without a value.
        SumCase{"Total",
                3,
                {{1, 2, "1e308"}, {3, 2, "1e308"}},
                {
                    "",
                    "",
                    "      MATRICA",
                    "",
                    "    0 1.000000000000000E+308    0",
                    "    0    0    0",
                    "    0 1.000000000000000E+308    0",
                    "",
                    "Summa elementov lezhashih vyshe i nizhe perese4enija",
                },
                {"glavnoj i pobo4noj diagonalej  ="}}));

}  // namespace
