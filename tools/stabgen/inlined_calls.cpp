#include "tools/stabgen/inlined_calls.h"

#include <algorithm>
#include <utility>

namespace stabgen {

std::vector<LineRow> rows_at_call_sites(const std::vector<LineRow>& rows,
                                        std::vector<InlinedCall> calls, std::uint64_t low,
                                        std::uint64_t high) {
  // A call can reach past the function's range: a function split into a hot
  // and a cold part has calls with code in both.
  for (InlinedCall& c : calls) {
    c.low = std::max(c.low, low);
    c.high = std::min(c.high, high);
  }
  std::erase_if(calls, [](const InlinedCall& c) { return c.low >= c.high; });
  std::stable_sort(calls.begin(), calls.end(),
                   [](const InlinedCall& x, const InlinedCall& y) { return x.low < y.low; });

  // The place can change only where a row starts, a call starts or a call
  // ends (the code after it is the function's own again).
  std::vector<std::uint64_t> starts;
  for (const LineRow& r : rows)
    if (r.address >= low && r.address < high) starts.push_back(r.address);
  for (const InlinedCall& c : calls) {
    starts.push_back(c.low);
    if (c.high < high) starts.push_back(c.high);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  std::vector<LineRow> out;
  for (const std::uint64_t address : starts) {
    const auto call =
        std::upper_bound(calls.begin(), calls.end(), address,
                         [](std::uint64_t a, const InlinedCall& c) { return a < c.low; });
    if (call != calls.begin() && std::prev(call)->high > address) {
      out.push_back({address, std::prev(call)->file, std::prev(call)->line});
      continue;
    }
    const auto row =
        std::upper_bound(rows.begin(), rows.end(), address,
                         [](std::uint64_t a, const LineRow& r) { return a < r.address; });
    // Before the function's first row there is no row to go back to.
    if (row == rows.begin()) continue;
    out.push_back({address, std::prev(row)->file, std::prev(row)->line});
  }
  return out;
}

}  // namespace stabgen
