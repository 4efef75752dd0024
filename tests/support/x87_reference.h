// The x87 unit itself, one instruction at a time, as the reference the
// software arithmetic is held against: every exception masked (or the run's
// mode, for a store), the flags cleared before and read after without
// waiting. x86 processors only.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/extended_real.h"

namespace x87_reference {

struct ExtendedOutcome {
  platform::ExtendedReal value;
  std::uint16_t flags;
};

struct DoubleOutcome {
  std::uint64_t bits;
  std::uint16_t flags;
};

inline constexpr std::uint16_t kAllMasked = 0x037F;

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

// a in st(0), b in st(1), as the back ends have them.
inline ExtendedOutcome binary(Operation operation, platform::ExtendedReal a,
                              platform::ExtendedReal b) {
  platform::ExtendedReal result;
  std::uint16_t status = 0;
  const std::uint16_t control = kAllMasked;
#define SECTORSUM_X87_REFERENCE(instruction)                                           \
  asm volatile("fnclex\n\tfldcw %[control]\n\tfldt %[b]\n\tfldt %[a]\n\t" instruction  \
               " %%st(1), %%st\n\tfstpt %[result]\n\tfstp %%st(0)\n\tfnstsw %[status]" \
               : [result] "=m"(result), [status] "=m"(status)                          \
               : [a] "m"(a), [b] "m"(b), [control] "m"(control)                        \
               : "st", "st(1)")
  switch (operation) {
    case Operation::kAdd:
      SECTORSUM_X87_REFERENCE("fadd");
      break;
    case Operation::kSubtract:
      SECTORSUM_X87_REFERENCE("fsub");
      break;
    case Operation::kMultiply:
      SECTORSUM_X87_REFERENCE("fmul");
      break;
    case Operation::kDivide:
      SECTORSUM_X87_REFERENCE("fdiv");
      break;
  }
#undef SECTORSUM_X87_REFERENCE
  asm volatile("fnclex");
  return {result, static_cast<std::uint16_t>(status & platform::kRealExceptions)};
}

inline ExtendedOutcome load_double(std::uint64_t bits) {
  platform::ExtendedReal result;
  std::uint16_t status = 0;
  const std::uint16_t control = kAllMasked;
  asm volatile("fnclex\n\tfldcw %[control]\n\tfldl %[source]\n\tfstpt %[result]\n\tfnstsw %[status]"
               : [result] "=m"(result), [status] "=m"(status)
               : [source] "m"(bits), [control] "m"(control)
               : "st");
  asm volatile("fnclex");
  return {result, static_cast<std::uint16_t>(status & platform::kRealExceptions)};
}

// The store in the mode `control`; with an exception unmasked the target
// keeps `previous` where the processor leaves it alone. Such a store is not
// carried out, so the value stays on the register stack: the unit is
// re-initialised after it.
inline DoubleOutcome store_double(platform::ExtendedReal value, std::uint16_t control = kAllMasked,
                                  std::uint64_t previous = 0) {
  std::uint64_t target = previous;
  std::uint16_t status = 0;
  const std::uint16_t masked = kAllMasked;
  asm volatile(
      "fnclex\n\tfldcw %[control]\n\tfldt %[value]\n\tfstpl %[target]\n\tfnstsw %[status]\n\t"
      "fninit\n\tfldcw %[masked]"
      : [target] "+m"(target), [status] "=m"(status)
      : [value] "m"(value), [control] "m"(control), [masked] "m"(masked)
      : "st");
  return {target, static_cast<std::uint16_t>(status & platform::kRealExceptions)};
}

inline platform::ExtendedReal from_integer(std::int32_t value) {
  platform::ExtendedReal result;
  asm volatile("fildl %1\n\tfstpt %0" : "=m"(result) : "m"(value) : "st");
  return result;
}

// fldl a, faddl b, fstpl: the sums of the exercise, everything masked.
inline DoubleOutcome sum_into_double(std::uint64_t a, std::uint64_t b) {
  std::uint64_t target = 0;
  std::uint16_t status = 0;
  const std::uint16_t control = kAllMasked;
  asm volatile(
      "fnclex\n\tfldcw %[control]\n\tfldl %[a]\n\tfaddl %[b]\n\tfstpl %[target]\n\t"
      "fnstsw %[status]\n\tfnclex"
      : [target] "=m"(target), [status] "=m"(status)
      : [a] "m"(a), [b] "m"(b), [control] "m"(control)
      : "st");
  return {target, static_cast<std::uint16_t>(status & platform::kRealExceptions)};
}

}  // namespace x87_reference
