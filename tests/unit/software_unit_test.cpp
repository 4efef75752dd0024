// Where the software back end reports a pending exception: at the start of
// the next operation for the store of a double, within the operation for an
// arithmetic result (at its store of the extended result), never for a
// masked one; and what it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/extended_real.h"
#include "platform/faults.h"
#include "tests/support/extended_values.h"

#if defined(SECTORSUM_REAL_SOFTWARE)

namespace {

using platform::ExtendedReal;
using test_values::extended;

std::vector<std::uint32_t> g_reports;

// Records and goes on, so that a test sees every report; the run-time's
// routine stops the run instead.
void record(std::uint32_t code, void* frame) {
  EXPECT_NE(frame, nullptr);
  g_reports.push_back(code);
}

class SoftwareUnit : public ::testing::Test {
 protected:
  SoftwareUnit() {
    g_reports.clear();
    platform::set_real_fault_report(record);
    platform::reset_real_unit(kRunMode, 0, false);
  }
  ~SoftwareUnit() override {
    platform::set_real_fault_report(nullptr);
    platform::reset_real_unit(platform::kRealAllMasked, 0, false);
  }
  static constexpr std::uint16_t kRunMode = 0x1332;
};

TEST_F(SoftwareUnit, AStoresOverflowWaitsForTheNextOperation) {
  double target = 1.0;
  platform::real_store_double(&target, extended(1e400L));
  EXPECT_TRUE(g_reports.empty()) << "reported at the store itself";
  EXPECT_EQ(target, 1.0) << "the overflowing value was stored";
  EXPECT_EQ(platform::real_exception_flags(), platform::kRealOverflow);
  // Each of the clearing's two instructions reports it, since the recording
  // routine lets the operation go on.
  ExtendedReal cleared;
  platform::real_clear(&cleared);
  EXPECT_EQ(g_reports,
            (std::vector<std::uint32_t>{platform::kFloatOverflow, platform::kFloatOverflow}));
}

TEST_F(SoftwareUnit, AnOperationsOwnExceptionIsReportedWithinIt) {
  const ExtendedReal largest{0xFFFFFFFFFFFFFFFF, 0x7FFE};
  platform::real_multiply(largest, platform::kExtendedTen);
  EXPECT_EQ(g_reports, (std::vector<std::uint32_t>{platform::kFloatOverflow}));
  platform::clear_real_exception_flags();
  g_reports.clear();
  platform::real_divide(platform::kExtendedOne, platform::kExtendedZero);
  EXPECT_EQ(g_reports, (std::vector<std::uint32_t>{platform::kFloatDivideByZero}));
  platform::clear_real_exception_flags();
  g_reports.clear();
  platform::real_divide(platform::kExtendedZero, platform::kExtendedZero);
  EXPECT_EQ(g_reports, (std::vector<std::uint32_t>{platform::kFloatInvalidOperation}));
}

TEST_F(SoftwareUnit, MaskedExceptionsPassQuietly) {
  double tiny = 1.0;
  platform::real_store_double(&tiny, extended(1e-310L));
  const ExtendedReal third =
      platform::real_divide(platform::kExtendedOne, platform::real_from_integer(3));
  double sum = 0.0;
  platform::real_add_into_double(&sum, &tiny);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(platform::real_exception_flags() &
                ~(platform::kRealUnderflow | platform::kRealInexact | platform::kRealDenormal),
            0);
  EXPECT_EQ(sum, tiny);
  EXPECT_NE(third.significand, 0u);
}

TEST_F(SoftwareUnit, TheFirstPendingExceptionIsReportedInTheProcessorsOrder) {
  // Overflow left by a store, then an invalid operation in an operation: the
  // overflow is reported as the operation begins.
  double target = 0.0;
  platform::real_store_double(&target, extended(1e400L));
  platform::real_multiply(platform::kExtendedZero, extended(INFINITY));
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.front(), platform::kFloatOverflow);
  EXPECT_EQ(g_reports.back(), platform::kFloatInvalidOperation);
}

}  // namespace

#endif
