// Real arithmetic: the 80-bit extended format (64-bit significand with its
// integer bit written out, 15-bit exponent, sign) and the few operations the
// program makes on it, each the exact sequence of x87 instructions named
// beside it, with the x87's results bit for bit and its exception model:
//
// - Rounding is to nearest, ties to even, at 64 bits in the extended format
//   and at 53 bits when a value is stored as a double; results too small for
//   a format become denormals (or zero) there.
// - An exception raised by one instruction sets its flag. A masked one gives
//   the format's default result (infinity, a quiet NaN, a denormal) and goes
//   on quietly. An unmasked one is left pending and is reported when the next
//   instruction begins: within an operation that is the operation's own last
//   store, so that a multiplication that overflows is reported where it is
//   written; after an operation's last instruction, the store of a double, it
//   is the first instruction of the next operation, wherever that is.
// - A store into a double whose exception is unmasked leaves the double as it
//   was.
//
// Two back ends give these operations: the x87 unit itself (platform/x87/),
// where the processor reports a pending exception as a fault; and software
// any processor runs (platform/software_real/), which keeps the control word
// and the flags itself and reports a pending exception through the report
// routine installed with set_real_fault_report(). The build picks one
// (SECTORSUM_REAL in CMake).
#pragma once

#include <cstdint>

namespace platform {

// The value as it lies in memory: the significand, then the sign and the
// biased exponent in one 16-bit word. Compared bit for bit.
struct ExtendedReal {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  friend constexpr bool operator==(const ExtendedReal&, const ExtendedReal&) = default;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedSpecialExponent = 0x7FFF;
inline constexpr std::uint64_t kExtendedIntegerBit = std::uint64_t{1} << 63;

constexpr ExtendedReal extended_from_parts(bool negative, std::uint16_t biased_exponent,
                                           std::uint64_t significand) {
  return ExtendedReal{significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) |
                                                              (biased_exponent & 0x7FFF))};
}
constexpr bool extended_negative(ExtendedReal x) {
  return (x.sign_exponent & 0x8000) != 0;
}
constexpr std::uint16_t extended_biased_exponent(ExtendedReal x) {
  return x.sign_exponent & 0x7FFF;
}

inline constexpr ExtendedReal kExtendedZero{};
inline constexpr ExtendedReal kExtendedOne =
    extended_from_parts(false, kExtendedBias, kExtendedIntegerBit);
inline constexpr ExtendedReal kExtendedMinusOne =
    extended_from_parts(true, kExtendedBias, kExtendedIntegerBit);
inline constexpr ExtendedReal kExtendedTen =
    extended_from_parts(false, kExtendedBias + 3, std::uint64_t{0xA} << 60);

// The exception flags of the status word, and the mask bits of the control
// word at the same places.
inline constexpr std::uint16_t kRealInvalid = 0x01;
inline constexpr std::uint16_t kRealDenormal = 0x02;
inline constexpr std::uint16_t kRealZeroDivide = 0x04;
inline constexpr std::uint16_t kRealOverflow = 0x08;
inline constexpr std::uint16_t kRealUnderflow = 0x10;
inline constexpr std::uint16_t kRealInexact = 0x20;
inline constexpr std::uint16_t kRealExceptions = 0x3F;
// Every exception masked, 64-bit precision, rounding to nearest: the state
// after a reset of the unit.
inline constexpr std::uint16_t kRealAllMasked = 0x037F;

// Reports a pending unmasked exception: `code` is the fault's exception code
// (platform/faults.h: kFloatInvalidOperation, kFloatDivideByZero,
// kFloatOverflow, ...), `frame` the frame of the operation that found it,
// whose return address lies in the code that called the operation. Not
// expected to return; if it does, the operation goes on with the flags left
// as they are.
using RealFaultReport = void (*)(std::uint32_t code, void* frame);

}  // namespace platform

#if defined(SECTORSUM_REAL_SOFTWARE)
#include "platform/software_real/extended_real_operations.h"
#else
#include "platform/x87/extended_real_operations.h"
#endif

namespace platform {

// Each back end gives, under these names:
//
// Operations (the target is written by the last instruction; the x87
// sequence in brackets):
//   ExtendedReal real_from_integer(std::int32_t)           [fildl, fstpt]
//   ExtendedReal real_load_double(const double* source)    [fldl, fstpt]
//   void real_store_double(double* target, ExtendedReal)   [fldt, fstpl]
//   void real_clear(ExtendedReal* target)                  [fldz, fstpt]
//   void real_clear_double(double* target)                 [fldz, fstpl]
//   ExtendedReal real_add(ExtendedReal a, ExtendedReal b)  [fldt b, fldt a, fadd, fstpt]
//   ExtendedReal real_subtract(a, b): a - b, real_multiply(a, b),
//   real_divide(a, b): a / b, the same way
//   void real_add_into_double(double* target, const double* addend)
//                                                          [fldl, faddl, fstpl]
//   void real_sum_into_double(double* target, const double* a, const double* b)
//                                                          [fldl, faddl, fstpl]
//
// The mode:
//   void reset_real_unit(std::uint16_t control, std::uint32_t sse_control, bool has_sse)
//     re-initialises the unit (all flags cleared, nothing pending) and loads
//     the control word; on an x86 processor with SSE also its control
//     register (the software back end leaves the processor's own mode alone).
//   std::uint16_t real_exception_flags(), void clear_real_exception_flags(),
//   std::uint16_t real_control_word(): read and clear without waiting, so
//     that a pending exception is not reported by them.
//   void set_real_fault_report(RealFaultReport): the routine the software
//     back end reports through (the x87 unit faults instead; nothing to do).
//   bool kRealFaultsInHardware: whether the processor reports a pending
//     exception itself.

}  // namespace platform
