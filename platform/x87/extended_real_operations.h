// The x87 back end of platform/extended_real.h: each operation is its
// sequence of x87 instructions, written out so that the compiler can neither
// move, merge nor drop it. They are always inlined, also in unoptimised code,
// so that a fault in one is reported in the procedure that uses it, with that
// procedure's caller as the first caller. An exception is reported by the
// processor when the next x87 instruction begins.
//
// Each sequence starts with a nop. The report names the line of an address,
// and an address that begins a line counts for the line before, as a return
// address does; the nop keeps a fault at the sequence's first instruction
// inside the line that uses the operation, the line the software back end's
// report names too.
#pragma once

#include <cstdint>

namespace platform {

static_assert(sizeof(ExtendedReal) >= 10, "an x87 store writes ten bytes");

inline constexpr bool kRealFaultsInHardware = true;

[[gnu::always_inline]] inline ExtendedReal real_from_integer(std::int32_t value) {
  ExtendedReal result;
  asm volatile("nop\n\tfildl %1\n\tfstpt %0" : "=m"(result) : "m"(value) : "st");
  return result;
}

// An exception left pending by an earlier instruction is reported at the
// load.
[[gnu::always_inline]] inline ExtendedReal real_load_double(const double* source) {
  ExtendedReal result;
  asm volatile("nop\n\tfldl %1\n\tfstpt %0" : "=m"(result) : "m"(*source) : "st");
  return result;
}

// A value too large for a double is not stored; the overflow is reported at
// the next x87 instruction. The target is an in-out operand because the store
// may leave it as it was: an earlier write to it must not be dropped as dead.
[[gnu::always_inline]] inline void real_store_double(double* target, ExtendedReal value) {
  asm volatile("nop\n\tfldt %1\n\tfstpl %0" : "+m"(*target) : "m"(value) : "st");
}

[[gnu::always_inline]] inline void real_clear(ExtendedReal* target) {
  asm volatile("nop\n\tfldz\n\tfstpt %0" : "=m"(*target) : : "st");
}

[[gnu::always_inline]] inline void real_clear_double(double* target) {
  asm volatile("nop\n\tfldz\n\tfstpl %0" : "=m"(*target) : : "st");
}

// a in st(0), b in st(1); the operation leaves its result in st(0), whose
// store reports an exception the operation raised.
#define SECTORSUM_X87_BINARY(name, instruction)                                     \
  [[gnu::always_inline]] inline ExtendedReal name(ExtendedReal a, ExtendedReal b) { \
    ExtendedReal result;                                                            \
    asm volatile("nop\n\tfldt %2\n\tfldt %1\n\t" instruction                        \
                 " %%st(1), %%st\n\t"                                               \
                 "fstpt %0\n\tfstp %%st(0)"                                         \
                 : "=m"(result)                                                     \
                 : "m"(a), "m"(b)                                                   \
                 : "st", "st(1)");                                                  \
    return result;                                                                  \
  }
SECTORSUM_X87_BINARY(real_add, "fadd")
SECTORSUM_X87_BINARY(real_subtract, "fsub")
SECTORSUM_X87_BINARY(real_multiply, "fmul")
SECTORSUM_X87_BINARY(real_divide, "fdiv")
#undef SECTORSUM_X87_BINARY

// target := target + addend, added in extended precision and rounded to a
// double on the store.
[[gnu::always_inline]] inline void real_add_into_double(double* target, const double* addend) {
  asm volatile("nop\n\tfldl %0\n\tfaddl %1\n\tfstpl %0" : "+m"(*target) : "m"(*addend) : "st");
}

// target := a + b in the same way (the target, again, may be left as it was).
[[gnu::always_inline]] inline void real_sum_into_double(double* target, const double* a,
                                                        const double* b) {
  asm volatile("nop\n\tfldl %1\n\tfaddl %2\n\tfstpl %0" : "+m"(*target) : "m"(*a), "m"(*b) : "st");
}

void reset_real_unit(std::uint16_t control, std::uint32_t sse_control, bool has_sse);
std::uint16_t real_exception_flags();
void clear_real_exception_flags();
std::uint16_t real_control_word();
inline void set_real_fault_report(RealFaultReport) {}

}  // namespace platform
