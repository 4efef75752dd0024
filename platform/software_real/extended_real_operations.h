// The software back end of platform/extended_real.h, for any processor. Each
// operation is a function of its own, never inlined: a pending exception it
// finds is reported with its frame, whose return address lies in the code
// that called it, so that the report names that code's routine and line.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr bool kRealFaultsInHardware = false;

ExtendedReal real_from_integer(std::int32_t value);
ExtendedReal real_load_double(const double* source);
void real_store_double(double* target, ExtendedReal value);
void real_clear(ExtendedReal* target);
void real_clear_double(double* target);
ExtendedReal real_add(ExtendedReal a, ExtendedReal b);
ExtendedReal real_subtract(ExtendedReal a, ExtendedReal b);
ExtendedReal real_multiply(ExtendedReal a, ExtendedReal b);
ExtendedReal real_divide(ExtendedReal a, ExtendedReal b);
void real_add_into_double(double* target, const double* addend);
void real_sum_into_double(double* target, const double* a, const double* b);

void reset_real_unit(std::uint16_t control, std::uint32_t sse_control, bool has_sse);
std::uint16_t real_exception_flags();
void clear_real_exception_flags();
std::uint16_t real_control_word();
void set_real_fault_report(RealFaultReport report);

}  // namespace platform
