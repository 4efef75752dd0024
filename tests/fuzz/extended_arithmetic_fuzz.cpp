// The software arithmetic against the x87 unit, on operands the fuzzer
// makes: two extended values and a double from the bytes, with the second
// value's exponent moved next to the first's on request so that the rounding
// has work to do. Every operation must agree bit for bit in the value and in
// the exception flags, the run's store (overflow, invalid and zero-divide
// unmasked) included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/software_real/extended_arithmetic.h"
#include "tests/support/x87_reference.h"

namespace {

namespace soft = platform::software_real;
using platform::ExtendedReal;
using x87_reference::Operation;

void print(const char* label, ExtendedReal x) {
  std::fprintf(stderr, "%s %04x:%016llx\n", label, x.sign_exponent,
               static_cast<unsigned long long>(x.significand));
}

void check(bool ok, const char* what, ExtendedReal a, ExtendedReal b) {
  if (ok) return;
  std::fprintf(stderr, "software and x87 differ: %s\n", what);
  print("a", a);
  print("b", b);
  std::abort();
}

ExtendedReal operand(const std::uint8_t* bytes) {
  ExtendedReal x;
  std::memcpy(&x.significand, bytes, sizeof x.significand);
  std::memcpy(&x.sign_exponent, bytes + sizeof x.significand, sizeof x.sign_exponent);
  return x;
}

void compare_binary(ExtendedReal a, ExtendedReal b) {
  const struct {
    Operation operation;
    soft::ExtendedResult (*software)(ExtendedReal, ExtendedReal);
    const char* name;
  } operations[] = {{Operation::kAdd, soft::add, "add"},
                    {Operation::kSubtract, soft::subtract, "subtract"},
                    {Operation::kMultiply, soft::multiply, "multiply"},
                    {Operation::kDivide, soft::divide, "divide"}};
  for (const auto& o : operations) {
    const x87_reference::ExtendedOutcome want = x87_reference::binary(o.operation, a, b);
    const soft::ExtendedResult got = o.software(a, b);
    check(got.value == want.value && got.flags == want.flags, o.name, a, b);
  }
}

void compare_store(ExtendedReal a) {
  const x87_reference::DoubleOutcome want = x87_reference::store_double(a);
  const soft::DoubleResult got = soft::store_double(a);
  check(got.bits == want.bits && got.flags == want.flags, "store", a, a);
  constexpr std::uint16_t kRunMode = 0x1332;
  constexpr std::uint64_t kPrevious = 0x0123456789ABCDEF;
  const x87_reference::DoubleOutcome run = x87_reference::store_double(a, kRunMode, kPrevious);
  const soft::StoreResult in_mode = soft::store_double_in_mode(a, kRunMode);
  check((in_mode.written ? in_mode.bits : kPrevious) == run.bits && in_mode.flags == run.flags,
        "store in the run's mode", a, a);
}

void compare_double(std::uint64_t bits, ExtendedReal a) {
  const x87_reference::ExtendedOutcome want = x87_reference::load_double(bits);
  const soft::ExtendedResult got = soft::load_double(bits);
  check(got.value == want.value && got.flags == want.flags, "load", want.value, a);
  const x87_reference::DoubleOutcome sum =
      x87_reference::sum_into_double(bits, bits ^ a.significand);
  const soft::ExtendedResult added = soft::add_double(got.value, bits ^ a.significand);
  const soft::DoubleResult stored = soft::store_double(added.value);
  check(stored.bits == sum.bits && (got.flags | added.flags | stored.flags) == sum.flags,
        "sum of doubles", want.value, a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kOperand = 10;
  if (size < 2 * kOperand + 1) return 0;
  const ExtendedReal a = operand(data);
  ExtendedReal b = operand(data + kOperand);
  const std::uint8_t how = data[2 * kOperand];
  if ((how & 1) != 0) {
    // b's exponent within 127 of a's, its sign kept.
    const int moved = (a.sign_exponent & 0x7FFF) + static_cast<std::int8_t>(how) / 2;
    if (moved >= 0 && moved <= 0x7FFF)
      b.sign_exponent = static_cast<std::uint16_t>((b.sign_exponent & 0x8000) | moved);
  }
  compare_binary(a, b);
  compare_binary(b, a);
  compare_store(a);
  compare_store(b);
  std::uint64_t bits;
  std::memcpy(&bits, data + kOperand, sizeof bits);
  compare_double(bits, a);
  return 0;
}
