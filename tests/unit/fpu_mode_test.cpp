#include <gtest/gtest.h>

#include <cstdint>

#include "platform/extended_real.h"
#include "runtime/fpu.h"
#include "tests/support/extended_values.h"

namespace {

#if !defined(SECTORSUM_REAL_SOFTWARE)

struct FpuMode {
  std::uint16_t x87_control;
  std::uint32_t sse_control;
};

FpuMode current_mode() {
  FpuMode m{};
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(m.x87_control), "=m"(m.sse_control));
  return m;
}

void set_mode(const FpuMode& m) {
  asm volatile("fldcw %0\n\tldmxcsr %1" : : "m"(m.x87_control), "m"(m.sse_control));
}

// Bit 6 of the x87 control word is reserved; some processors store it as 1.
constexpr std::uint16_t kX87ReservedBit = 0x0040;

// The mode the program computes in: the 64-bit significand, rounding to
// nearest, and a fault for an invalid operation, a division by zero and an
// overflow, in the x87 unit and in SSE alike; the other exceptions stay masked.
// The processor is asked first, as the run-time core's initialisation asks
// it before its reset; every processor these tests run on has SSE.
TEST(FpuModeTest, ResetLoadsBothControlValues) {
  runtime::DETECTSSE();
  ASSERT_TRUE(runtime::HASSSE);
  const FpuMode before = current_mode();
  set_mode({0x037F, 0x1F80});  // everything masked, as the kernel starts a process
  runtime::SYSRESETFPU();
  const FpuMode after = current_mode();
  set_mode(before);
  // x87: precision control 3, rounding control 0, exception masks 0x32.
  EXPECT_EQ(after.x87_control & ~kX87ReservedBit, 0x1332);
  // SSE: rounding 0, exception masks 0x1900 (the flags cleared).
  EXPECT_EQ(after.sse_control, 0x1900u);
}

// An overflowing store leaves an x87 exception pending, to be raised by the
// next x87 instruction that waits. The reset must drop it without waiting:
// were it still pending, the loads after the reset would fault and end this
// test program.
TEST(FpuModeTest, ResetDropsAPendingException) {
  const FpuMode before = current_mode();
  const std::uint16_t unmasked_overflow = 0x1332;
  const long double huge = 1e4000L;
  double target = 0.0;
  std::uint16_t status = 0;
  asm volatile("fldcw %2\n\tfldt %3\n\tfstpl %1\n\tfnstsw %0"
               : "=m"(status), "+m"(target)
               : "m"(unmasked_overflow), "m"(huge));
  ASSERT_NE(status & 0x0088, 0) << "no overflow pending";
  runtime::SYSRESETFPU();
  long double one = 0.0L;
  asm volatile("fnstsw %0\n\tfld1\n\tfstpt %1" : "=m"(status), "=m"(one));
  set_mode(before);
  EXPECT_EQ(status & 0x00FF, 0);
  EXPECT_EQ(one, 1.0L);
  EXPECT_EQ(target, 0.0) << "the overflowing value was stored";
}

#else

// The software arithmetic keeps the mode itself and leaves the processor's
// own alone: the program makes no floating-point instruction of its own.
TEST(FpuModeTest, ResetLoadsTheControlWordAndLeavesTheProcessorsModeAlone) {
  std::uint32_t sse_before = 0;
  std::uint32_t sse_after = 0;
#if defined(__x86_64__)
  asm volatile("stmxcsr %0" : "=m"(sse_before));
#endif
  runtime::SYSRESETFPU();
#if defined(__x86_64__)
  asm volatile("stmxcsr %0" : "=m"(sse_after));
#endif
  EXPECT_EQ(platform::real_control_word(), 0x1332);
  EXPECT_EQ(platform::real_exception_flags(), 0);
  EXPECT_EQ(sse_after, sse_before);
  platform::reset_real_unit(platform::kRealAllMasked, 0, false);
}

std::uint32_t g_reported = 0;
void record_report(std::uint32_t code, void*) {
  g_reported = code;
}

// An overflowing store leaves the overflow pending; the reset drops it, so
// that the next operation reports nothing.
TEST(FpuModeTest, ResetDropsAPendingException) {
  platform::set_real_fault_report(record_report);
  runtime::SYSRESETFPU();
  double target = 0.0;
  platform::real_store_double(&target, test_values::extended(1e4000L));
  EXPECT_EQ(platform::real_exception_flags() & platform::kRealOverflow, platform::kRealOverflow);
  EXPECT_EQ(target, 0.0) << "the overflowing value was stored";
  runtime::SYSRESETFPU();
  g_reported = 0;
  platform::ExtendedReal one;
  platform::real_clear(&one);
  EXPECT_EQ(g_reported, 0u);
  platform::set_real_fault_report(nullptr);
  platform::reset_real_unit(platform::kRealAllMasked, 0, false);
}

#endif

}  // namespace
