// The x87's arithmetic on the extended format, computed in integers: each
// function gives the result an x87 instruction gives with every exception
// masked (64-bit precision, rounding to nearest), and the exception flags it
// raises. No state: the software back end (software_unit.cpp) keeps the
// control word and the flags and decides what is reported when.
#pragma once

#include <cstdint>

#include "platform/extended_real.h"

namespace platform::software_real {

struct ExtendedResult {
  ExtendedReal value;
  std::uint16_t flags;
};

struct DoubleResult {
  std::uint64_t bits;
  std::uint16_t flags;
};

// fadd, fsub (a - b), fmul, fdiv (a / b) with a in st(0) and b in st(1).
ExtendedResult add(ExtendedReal a, ExtendedReal b);
ExtendedResult subtract(ExtendedReal a, ExtendedReal b);
ExtendedResult multiply(ExtendedReal a, ExtendedReal b);
ExtendedResult divide(ExtendedReal a, ExtendedReal b);

// fadd with a double in memory: the double's NaN or denormal is held as it
// lies in memory for the choice of the result and the flags.
ExtendedResult add_double(ExtendedReal a, std::uint64_t b);

// fld of a double: exact; a denormal raises the denormal-operand flag, a
// signalling NaN the invalid-operation flag (it is loaded quiet).
ExtendedResult load_double(std::uint64_t bits);

// fst into a double: rounded to 53 bits and the double's exponent range.
DoubleResult store_double(ExtendedReal value);

// fst into a double in the mode `control` (its exception masks): with an
// unmasked exception (other than inexact) nothing is written, and only the
// exception that stopped the store is flagged.
struct StoreResult {
  std::uint64_t bits;
  bool written;
  std::uint16_t flags;
};
StoreResult store_double_in_mode(ExtendedReal value, std::uint16_t control);

// fild of a 32-bit integer: always exact.
ExtendedReal from_integer(std::int32_t value);

}  // namespace platform::software_real
