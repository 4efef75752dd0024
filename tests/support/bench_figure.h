// How the benchmarks print what they measure: one figure to a line, its name,
// its value with the unit, and beside it the figure it is measured against
// with what that is, so that a line read on its own says what it means:
//
//   READKEY, a letter, median            133.2 us vs 96.5 us plain read
#pragma once

#include <string_view>

namespace testing_support {

struct Figure {
  double value = 0;
  std::string_view unit;  // "ms", "us", "bytes", "switches", ...
  int decimals = 0;
};

// A figure and, beside it, the figure it is measured against.
void print_figure(std::string_view name, const Figure& figure, const Figure& against,
                  std::string_view against_name);

// The same, with the ratio of the two after it ("1.23x").
void print_figure_and_ratio(std::string_view name, const Figure& figure, const Figure& against,
                            std::string_view against_name);

// A figure with nothing to set it beside.
void print_figure(std::string_view name, const Figure& figure);

// A line that names what the figures below it measure.
void print_heading(std::string_view heading);

}  // namespace testing_support
