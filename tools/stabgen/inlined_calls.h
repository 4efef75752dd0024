// The line rows of a function as its report shows them. Code the compiler
// inlined from another routine (a header's helper, a small function of another
// source) carries that routine's file and line in the line table, while the
// search names the function it lies in; a report line then names a routine
// and a place outside it. Such code is given the place of its call instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stabgen/stab_table.h"

namespace stabgen {

// One address range of an inlined call made directly by the function (not by
// code inlined into it), with the file and line of the call.
struct InlinedCall {
  std::uint64_t low;
  std::uint64_t high;  // one past the last
  std::string file;
  std::uint32_t line;
};

// The rows of [low, high): every address inside a call gets the call's file
// and line, every other address keeps the row the line table gives it (the
// last one given at or below it). `rows` must be in address order.
std::vector<LineRow> rows_at_call_sites(const std::vector<LineRow>& rows,
                                        std::vector<InlinedCall> calls, std::uint64_t low,
                                        std::uint64_t high);

}  // namespace stabgen
