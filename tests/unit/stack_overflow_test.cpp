/*
 * Checks, from a table of invented addresses and without a real fault, which accesses count as
 * stack overflow for a given stack pointer, stack top and size limit.
 */
#include "platform/linux/faults/stack_overflow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t kTop = 0x7FFF'0000'0000;
constexpr std::uint64_t kLimit = 8 * 1024 * 1024;
// kTop minus this wraps round to kTop + 1, so plain subtraction gives no usable lower bound.
constexpr std::uint64_t kUnlimited = UINT64_MAX;

// A top of 0 means not yet known, and then no overflow is expected.
struct Access {
  const char* name;
  std::uintptr_t address;
  std::uintptr_t sp;
  std::uintptr_t top;
  std::uint64_t limit;
  bool overflow;
};

TEST(StackOverflowAccessTest, OnlyAccessesInTheStacksGrowthRangeAreOverflows) {
  // 64 bytes above the limit's lowest address, so the push at deep_sp - 8 is still 56 bytes inside
  // it.
  const std::uintptr_t deep_sp = kTop - kLimit + 64;
  // In the last row kTop - limit is 0, which alone would admit 0x1000'0000, yet false is expected.
  const Access cases[] = {
      {"push just below the stack pointer", deep_sp - 8, deep_sp, kTop, kLimit, true},
      {"a big frame's lowest byte far below", kTop - kLimit - 512 * 1024, kTop - 4096, kTop, kLimit,
       true},
      {"in the guard gap below the limit", kTop - kLimit - 4096, deep_sp, kTop, kLimit, true},
      {"below the guard gap", kTop - kLimit - platform::kStackGuardGap - 4096, kTop - 4096, kTop,
       kLimit, false},
      {"a nil pointer", 0, deep_sp, kTop, kLimit, false},
      {"a small offset from nil", 0x10, deep_sp, kTop, kLimit, false},
      {"above the stack", kTop + 8, deep_sp, kTop, kLimit, false},
      {"before the stack top is known", deep_sp - 8, deep_sp, 0, kLimit, false},
      {"no limit, near the stack pointer", 0x7000'0000'0000, 0x7000'0000'0010, kTop, kUnlimited,
       true},
      {"no limit, far from the stack pointer", 0x1000'0000, kTop - 4096, kTop, kUnlimited, false},
      {"a limit beyond the address space", 0x1000'0000, kTop - 4096, kTop, kTop, false},
  };
  for (const Access& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::is_stack_overflow_access(c.address, c.sp, c.top, c.limit), c.overflow);
  }
}

}  // namespace
