/*
 * Formats measured values as text and prints them to standard output as one line each. The value
 * and its unit are first turned into a string, so that the same text can fill the aligned column
 * or follow "vs". The first half of a line comes from one shared helper, and the printing function
 * then adds the rest and the newline.
 */
#include "tests/support/bench_figure.h"

#include <cstdio>
#include <string>

namespace testing_support {

namespace {

// The name column; the lines stay within 80 columns with a short name of the
// figure measured against.
constexpr int kNameWidth = 32;

// The text is cut at 63 characters. The unit's length goes in as the precision because a
// string_view need not end in a null: 133.25 with one decimal and "us" takes the form "133.2 us".
std::string value_text(const Figure& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %.*s", f.decimals, f.value,
                static_cast<int>(f.unit.size()), f.unit.data());
  return text;
}

void print_name_and_value(std::string_view name, const Figure& figure) {
  // A name longer than the column is not cut; it pushes the value to the right.
  std::printf("  %-*.*s %13s", kNameWidth, static_cast<int>(name.size()), name.data(),
              value_text(figure).c_str());
}

}  // namespace

void print_figure(std::string_view name, const Figure& figure, const Figure& against,
                  std::string_view against_name) {
  print_name_and_value(name, figure);
  std::printf(" vs %s %.*s\n", value_text(against).c_str(), static_cast<int>(against_name.size()),
              against_name.data());
}

void print_figure_and_ratio(std::string_view name, const Figure& figure, const Figure& against,
                            std::string_view against_name) {
  print_name_and_value(name, figure);
  std::printf(" vs %s %.*s", value_text(against).c_str(), static_cast<int>(against_name.size()),
              against_name.data());
  // A zero to measure against has no ratio, but its line still gets an ending.
  if (against.value != 0)
    std::printf(" (%.2fx)\n", figure.value / against.value);
  else
    std::printf(" (no ratio)\n");
}

void print_figure(std::string_view name, const Figure& figure) {
  print_name_and_value(name, figure);
  std::printf("\n");
}

void print_heading(std::string_view heading) {
  std::printf("%.*s\n", static_cast<int>(heading.size()), heading.data());
}

}  // namespace testing_support
