// The software back end's unit: the control word, the exception flags, and
// the instruction-by-instruction check the x87 makes before each waiting
// instruction (an unmasked exception whose flag is set is reported there).
// The arithmetic itself is extended_arithmetic.cpp's.
#include <cstdlib>
#include <cstring>

#include "platform/extended_real.h"
#include "platform/faults.h"
#include "platform/software_real/extended_arithmetic.h"

namespace platform {
namespace {

namespace soft = software_real;

std::uint16_t g_control = kRealAllMasked;
std::uint16_t g_flags = 0;
RealFaultReport g_report = nullptr;

// The fault of the first pending exception in the order the processor
// reports them: invalid operation, division by zero, overflow, denormal
// operand, underflow, inexact result.
std::uint32_t fault_of(std::uint16_t unmasked) {
  if (unmasked & kRealInvalid) return kFloatInvalidOperation;
  if (unmasked & kRealZeroDivide) return kFloatDivideByZero;
  if (unmasked & kRealOverflow) return kFloatOverflow;
  if (unmasked & kRealDenormal) return kFloatDenormalOperand;
  if (unmasked & kRealUnderflow) return kFloatUnderflow;
  return kFloatInexactResult;
}

std::uint16_t unmasked(std::uint16_t flags) {
  return flags & ~g_control & kRealExceptions;
}

[[gnu::noinline]] void report(void* frame) {
  const std::uint32_t code = fault_of(unmasked(g_flags));
  // Without a report routine there is nobody to stop the run.
  if (g_report == nullptr) std::abort();
  g_report(code, frame);
}

// The check at the start of a waiting instruction. The frame is that of the
// operation, so that the report names the operation's caller.
inline void instruction_begins(void* frame) {
  if (unmasked(g_flags) != 0) report(frame);
}

void raise(std::uint16_t flags) {
  g_flags |= flags;
}

double double_of(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::uint64_t bits_of(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// fstpl, the last instruction of its operation: its own exception stays
// pending for the next one.
void store_into(double* target, ExtendedReal value, void* frame) {
  instruction_begins(frame);
  const soft::StoreResult stored = soft::store_double_in_mode(value, g_control);
  raise(stored.flags);
  if (stored.written) *target = double_of(stored.bits);
}

using Binary = soft::ExtendedResult (*)(ExtendedReal, ExtendedReal);

// fldt b, fldt a, the operation, fstpt: an exception of the operation is
// reported at the store.
ExtendedReal binary(Binary operation, ExtendedReal a, ExtendedReal b, void* frame) {
  instruction_begins(frame);
  const soft::ExtendedResult result = operation(a, b);
  raise(result.flags);
  instruction_begins(frame);
  return result.value;
}

}  // namespace

[[gnu::noinline]] ExtendedReal real_from_integer(std::int32_t value) {
  void* const frame = __builtin_frame_address(0);
  instruction_begins(frame);
  return soft::from_integer(value);
}

[[gnu::noinline]] ExtendedReal real_load_double(const double* source) {
  void* const frame = __builtin_frame_address(0);
  instruction_begins(frame);
  const soft::ExtendedResult loaded = soft::load_double(bits_of(*source));
  raise(loaded.flags);
  instruction_begins(frame);
  return loaded.value;
}

[[gnu::noinline]] void real_store_double(double* target, ExtendedReal value) {
  void* const frame = __builtin_frame_address(0);
  instruction_begins(frame);
  store_into(target, value, frame);
}

[[gnu::noinline]] void real_clear(ExtendedReal* target) {
  void* const frame = __builtin_frame_address(0);
  instruction_begins(frame);
  instruction_begins(frame);
  *target = kExtendedZero;
}

[[gnu::noinline]] void real_clear_double(double* target) {
  void* const frame = __builtin_frame_address(0);
  instruction_begins(frame);
  store_into(target, kExtendedZero, frame);
}

[[gnu::noinline]] ExtendedReal real_add(ExtendedReal a, ExtendedReal b) {
  return binary(soft::add, a, b, __builtin_frame_address(0));
}

[[gnu::noinline]] ExtendedReal real_subtract(ExtendedReal a, ExtendedReal b) {
  return binary(soft::subtract, a, b, __builtin_frame_address(0));
}

[[gnu::noinline]] ExtendedReal real_multiply(ExtendedReal a, ExtendedReal b) {
  return binary(soft::multiply, a, b, __builtin_frame_address(0));
}

[[gnu::noinline]] ExtendedReal real_divide(ExtendedReal a, ExtendedReal b) {
  return binary(soft::divide, a, b, __builtin_frame_address(0));
}

namespace {

// fldl a, faddl b, fstpl target.
void sum_into(double* target, const double* a, const double* b, void* frame) {
  instruction_begins(frame);
  const soft::ExtendedResult first = soft::load_double(bits_of(*a));
  raise(first.flags);
  instruction_begins(frame);
  const soft::ExtendedResult sum = soft::add_double(first.value, bits_of(*b));
  raise(sum.flags);
  store_into(target, sum.value, frame);
}

}  // namespace

[[gnu::noinline]] void real_add_into_double(double* target, const double* addend) {
  sum_into(target, target, addend, __builtin_frame_address(0));
}

[[gnu::noinline]] void real_sum_into_double(double* target, const double* a, const double* b) {
  sum_into(target, a, b, __builtin_frame_address(0));
}

void reset_real_unit(std::uint16_t control, std::uint32_t, bool) {
  g_control = control;
  g_flags = 0;
}

std::uint16_t real_exception_flags() {
  return g_flags;
}

void clear_real_exception_flags() {
  g_flags = 0;
}

std::uint16_t real_control_word() {
  return g_control;
}

void set_real_fault_report(RealFaultReport report_routine) {
  g_report = report_routine;
}

}  // namespace platform
