// The software arithmetic against the x87 unit of the machine the tests run
// on, operation by operation, bit for bit in the value and in the exception
// flags: every pair of edge values, then pairs drawn towards the edges.
#include "platform/software_real/extended_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/extended_operands.h"
#include "tests/support/extended_values.h"

#if defined(__x86_64__) || defined(__i386__)
#include "tests/support/x87_reference.h"

namespace {

namespace soft = platform::software_real;
using extended_operands::Draw;
using platform::ExtendedReal;
using x87_reference::Operation;

constexpr int kDrawnPairs = 400000;
// Later mismatches are still counted but add no text.
constexpr int kShownMismatches = 8;

std::string hex(std::uint64_t bits) {
  std::ostringstream out;
  out << std::hex << bits;
  return out.str();
}

// Sign and exponent, then the significand, without leading zeros: 1.0 shows as
// 3fff:8000000000000000.
std::string text(ExtendedReal x) {
  return hex(x.sign_exponent) + ":" + hex(x.significand);
}

soft::ExtendedResult soft_binary(Operation operation, ExtendedReal a, ExtendedReal b) {
  switch (operation) {
    case Operation::kAdd:
      return soft::add(a, b);
    case Operation::kSubtract:
      return soft::subtract(a, b);
    case Operation::kMultiply:
      return soft::multiply(a, b);
    case Operation::kDivide:
    // The default shares the division so that every path returns. An operation added to the enum
    // needs a case of its own here and in name, or both treat it as a divide.
    default:
      return soft::divide(a, b);
  }
}

const char* name(Operation operation) {
  switch (operation) {
    case Operation::kAdd:
      return "add";
    case Operation::kSubtract:
      return "subtract";
    case Operation::kMultiply:
      return "multiply";
    case Operation::kDivide:
    default:
      return "divide";
  }
}

// Counts the pairs on which the two disagree, and shows the first few.
class Differences {
 public:
  // Only a op b is compared; for subtraction and division the caller has to pass the swapped pair
  // as well.
  void binary(ExtendedReal a, ExtendedReal b) {
    for (Operation operation :
         {Operation::kAdd, Operation::kSubtract, Operation::kMultiply, Operation::kDivide}) {
      const x87_reference::ExtendedOutcome want = x87_reference::binary(operation, a, b);
      const soft::ExtendedResult got = soft_binary(operation, a, b);
      if (got.value == want.value && got.flags == want.flags) continue;
      note(std::string(name(operation)) + " " + text(a) + ", " + text(b) + ": x87 " +
           text(want.value) + " flags " + hex(want.flags) + ", software " + text(got.value) +
           " flags " + hex(got.flags));
    }
  }

  // The reference masks every exception here, so its target is written even on overflow or an
  // invalid operand, and the bits can be compared each time.
  void store(ExtendedReal a) {
    const x87_reference::DoubleOutcome want = x87_reference::store_double(a);
    const soft::DoubleResult got = soft::store_double(a);
    if (got.bits != want.bits || got.flags != want.flags)
      note("store " + text(a) + ": x87 " + hex(want.bits) + " flags " + hex(want.flags) +
           ", software " + hex(got.bits) + " flags " + hex(got.flags));
  }

  // The double travels as an integer because an x87 load on the way would turn a signalling NaN
  // into a quiet one.
  void load(std::uint64_t bits) {
    const x87_reference::ExtendedOutcome want = x87_reference::load_double(bits);
    const soft::ExtendedResult got = soft::load_double(bits);
    if (got.value != want.value || got.flags != want.flags)
      note("load " + hex(bits) + ": x87 " + text(want.value) + " flags " + hex(want.flags) +
           ", software " + text(got.value) + " flags " + hex(got.flags));
  }

  int count() const { return count_; }
  const std::string& shown() const { return shown_; }

 private:
  void note(const std::string& what) {
    if (++count_ <= kShownMismatches) shown_ += what + "\n";
  }
  int count_ = 0;
  std::string shown_;
};

TEST(ExtendedArithmetic, EveryPairOfEdgeValuesAgreesWithTheX87) {
  const std::vector<ExtendedReal> edges = extended_operands::edge_values();
  Differences d;
  for (ExtendedReal a : edges) {
    // The inner loop runs over the full list again, so each pair comes in both orders and each
    // value also meets itself.
    for (ExtendedReal b : edges) d.binary(a, b);
    d.store(a);
  }
  EXPECT_EQ(d.count(), 0) << d.shown();
}

TEST(ExtendedArithmetic, DrawnPairsAgreeWithTheX87) {
  Draw draw(20270104);
  Differences d;
  for (int k = 0; k < kDrawnPairs; ++k) {
    const ExtendedReal a = draw.value();
    // The second draw is given the first value, so a must be drawn before b. Separate statements
    // also fix the order, which function arguments would leave to the compiler.
    const ExtendedReal b = draw.value(&a);
    d.binary(a, b);
    d.store(a);
    d.store(b);
  }
  EXPECT_EQ(d.count(), 0) << d.shown();
}

TEST(ExtendedArithmetic, LoadsOfDoublesAgreeWithTheX87) {
  Differences d;
  for (std::uint64_t bits : extended_operands::edge_doubles()) d.load(bits);
  Draw draw(4933);
  for (int k = 0; k < kDrawnPairs; ++k) d.load(draw.double_bits());
  EXPECT_EQ(d.count(), 0) << d.shown();
}

// The sums of the exercise, two doubles added in extended precision and
// rounded to a double, on doubles next to each other in size (where the
// double rounding shows) and at the ends of the range.
TEST(ExtendedArithmetic, SumsOfDoublesAgreeWithTheX87) {
  Draw draw(1e4);
  int mismatches = 0;
  std::string shown;
  for (int k = 0; k < kDrawnPairs; ++k) {
    const std::uint64_t a = draw.double_bits();
    // Odd turns draw b on its own. Even turns flip bits of a below a shift of 0 to 63: a shift of
    // 12 or more leaves sign and exponent alone and changes only the 52 fraction bits. The
    // remainder keeps the shift under 64, since shifting by the full width is undefined.
    const std::uint64_t b =
        (k & 1) != 0 ? draw.double_bits() : (a ^ (draw.bits() >> (draw.bits() % 64)));
    const x87_reference::DoubleOutcome want = x87_reference::sum_into_double(a, b);
    // The same three steps as the reference's fldl, faddl and fstpl. The sum is rounded once to
    // the 64-bit significand and again to the double's 53 bits, so adding in double directly could
    // differ in the last bit.
    const soft::ExtendedResult first = soft::load_double(a);
    const soft::ExtendedResult sum = soft::add_double(first.value, b);
    const soft::DoubleResult stored = soft::store_double(sum.value);
    // The x87 flags accumulate and the reference reads them once, after its store, so the flags of
    // all three software steps are joined before comparing.
    const std::uint16_t flags = first.flags | sum.flags | stored.flags;
    if (stored.bits == want.bits && flags == want.flags) continue;
    if (++mismatches <= kShownMismatches)
      shown += hex(a) + " + " + hex(b) + ": x87 " + hex(want.bits) + " flags " + hex(want.flags) +
               ", software " + hex(stored.bits) + " flags " + hex(flags) + "\n";
  }
  EXPECT_EQ(mismatches, 0) << shown;
}

// In the run's mode an overflowing or invalid store leaves the double as it
// was; the flag stays set for the next instruction to report.
TEST(ExtendedArithmetic, AnUnmaskedExceptionKeepsTheStoreFromWriting) {
  // A clear bit among the lowest six of the control word unmasks an exception. 0x32 is 110010, so
  // bits 0, 2 and 3 are clear: invalid, zero divide and overflow, the three in unmasked below.
  // Change the two together.
  const std::uint16_t run_mode = 0x1332;
  const std::uint16_t unmasked =
      platform::kRealInvalid | platform::kRealZeroDivide | platform::kRealOverflow;
  // The reference's target starts with this value, so a store that the processor leaves out
  // returns it unchanged.
  const std::uint64_t previous = 0x0123456789ABCDEF;
  int mismatches = 0;
  std::string shown;
  for (ExtendedReal a : extended_operands::edge_values()) {
    const x87_reference::DoubleOutcome want = x87_reference::store_double(a, run_mode, previous);
    const soft::StoreResult stored = soft::store_double_in_mode(a, run_mode);
    // The software only reports whether it wrote, so the old value is filled in here to match what
    // the reference's target holds.
    const std::uint64_t bits = stored.written ? stored.bits : previous;
    // Underflow or inexact alone must not hold the store back, as both are masked in this mode.
    EXPECT_EQ(stored.written, (stored.flags & unmasked) == 0) << text(a);
    if (bits == want.bits && stored.flags == want.flags) continue;
    if (++mismatches <= kShownMismatches)
      shown += text(a) + ": x87 " + hex(want.bits) + " flags " + hex(want.flags) + ", software " +
               hex(bits) + " flags " + hex(stored.flags) + "\n";
  }
  EXPECT_EQ(mismatches, 0) << shown;
}

TEST(ExtendedArithmetic, IntegersLoadExactly) {
  // A 32-bit integer fits the 64-bit significand without rounding, so only values are compared.
  // The smallest one is written as a difference because 2147483648 is no int and the list needs
  // one type.
  for (std::int32_t value : {0, 1, -1, 7, 10, -10, 2147483647, -2147483647 - 1, 65536, 12345})
    EXPECT_EQ(soft::from_integer(value), x87_reference::from_integer(value)) << value;
}

}  // namespace

#endif
