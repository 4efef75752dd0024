// Results too small for a normal double pass quietly: stores that round to a
// subnormal or to zero, the load of a subnormal (a denormal operand), and an
// SSE division with a subnormal result. Their bit patterns are written and
// the run ends normally.
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "console/number_text.h"
#include "console/text_output.h"
#include "platform/extended_real.h"
#include "runtime/checks.h"
#include "runtime/entry.h"
#include "runtime/modules.h"
#include "runtime/stop.h"

namespace {

double g_subnormal = 1.0;
double g_zero = 1.0;
double g_reloaded = 1.0;
volatile double g_smallest_normal = DBL_MIN;
volatile double g_quotient = 1.0;

void write_bits(const char (&label)[11], double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  console::WRITETEXT(console::OUTPUT, label);
  runtime::IOCHECK();
  console::WRITECOUNTEDSTRING(0, console::OUTPUT, console::HEXSTR(bits, 16));
  runtime::IOCHECK();
  console::WRITELNEND(console::OUTPUT);
  runtime::IOCHECK();
}

void store_tiny_values() {
  runtime::STACKCHECK(64);
  // The extended values nearest 1e-310 and 1e-330, both below a double's
  // normal range.
  const platform::ExtendedReal tiny =
      platform::extended_from_parts(false, 0x3BF9, 0x93445B8731587EA3);
  const platform::ExtendedReal tinier =
      platform::extended_from_parts(false, 0x3BB6, 0xD953E8624B85DD79);
  platform::real_store_double(&g_subnormal, tiny);
  platform::real_store_double(&g_zero, tinier);
  const platform::ExtendedReal reloaded = platform::real_load_double(&g_subnormal);
  platform::real_store_double(&g_reloaded, reloaded);
  g_quotient = g_smallest_normal / 3.0;
  write_bits("subnormal ", g_subnormal);
  write_bits("zero      ", g_zero);
  write_bits("reloaded  ", g_reloaded);
  write_bits("quotient  ", g_quotient);
}

void block() {
  runtime::INITIALIZEUNITS();
  store_tiny_values();
  runtime::DO_EXIT();
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
