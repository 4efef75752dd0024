#include <cstdio>

#include "tests/pe/probe.h"

volatile int probe_sink = 0;

namespace {

int helper(int x) {
  probe_sink = x;
  PROBE(helper, probe_sink = x + 1);
  return header_function(x) * 2;
}

}  // namespace

extern "C" char __ImageBase;

// Run under Wine it shows where the image and one function were loaded, so
// that they can be compared with the addresses the tables were made for.
int main() {
  PROBE(main, probe_sink = helper(1));
  const int sum = leaf_in_other_file(probe_sink);
  std::printf("image %p leaf_in_other_file %p sum %d\n", static_cast<void*>(&__ImageBase),
              reinterpret_cast<void*>(&leaf_in_other_file), sum);
  return 0;
}
