// The few floating-point operations whose place matters, written out in x87
// instructions. The x87 unit reports an exception only when the next
// floating-point instruction begins, so a store that overflows a double shows
// up at whatever floating-point operation comes next. The compiler may move,
// merge or drop ordinary C++ floating-point code; these cannot be moved or
// dropped, and each is exactly the instruction sequence named. They are always
// inlined, also in unoptimised code, so that a fault in one is reported in the
// procedure that uses it, with that procedure's caller as the first caller.
#pragma once

namespace platform {

// fldt/fstpl: rounds an extended value to a double and stores it. A value too
// large for a double is not stored; the overflow is reported at the next
// floating-point instruction. The target is an in-out operand because the
// store may leave it as it was: an earlier write to it must not be dropped as
// dead.
[[gnu::always_inline]] inline void x87_store_double(double* target, long double value) {
  asm volatile("fldt %1\n\tfstpl %0" : "+m"(*target) : "m"(value) : "st");
}

// fldl: loads a double; an exception left pending by an earlier instruction is
// reported here.
[[gnu::always_inline]] inline long double x87_load_double(const double* source) {
  long double value;
  asm volatile("fldl %1\n\tfstpt %0" : "=m"(value) : "m"(*source) : "st");
  return value;
}

// fldz/fstpt: clears an extended target.
[[gnu::always_inline]] inline void x87_clear_extended(long double* target) {
  asm volatile("fldz\n\tfstpt %0" : "=m"(*target) : : "st");
}

// fldz/fstpl: clears a double.
[[gnu::always_inline]] inline void x87_clear_double(double* target) {
  asm volatile("fldz\n\tfstpl %0" : "=m"(*target) : : "st");
}

// fldl/faddl/fstpl: target := target + addend, added in extended precision and
// rounded to a double on the store.
[[gnu::always_inline]] inline void x87_add_into_double(double* target, const double* addend) {
  asm volatile("fldl %0\n\tfaddl %1\n\tfstpl %0" : "+m"(*target) : "m"(*addend) : "st");
}

// fldl/faddl/fstpl: target := a + b in the same way (the target, again, may be
// left as it was).
[[gnu::always_inline]] inline void x87_sum_into_double(double* target, const double* a,
                                                       const double* b) {
  asm volatile("fldl %1\n\tfaddl %2\n\tfstpl %0" : "+m"(*target) : "m"(*a), "m"(*b) : "st");
}

}  // namespace platform
