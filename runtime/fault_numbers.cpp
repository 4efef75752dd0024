/*
 * Turns an exception code into a run-time error number through a table, with two fallbacks for
 * codes it does not list. A prefetch's access violation is dismissed before the table is searched,
 * and severity is looked at only after it, so a listed code keeps its own number whatever its
 * severity.
 */
#include "runtime/fault_numbers.h"

#include "console/run_time_errors.h"
#include "platform/faults.h"

namespace runtime {
namespace {

struct CodeRow {
  std::uint32_t code;
  std::uint16_t number;
  bool reset_fpu;
};

using namespace console;

// Searched from the top, and the first match wins, so a second row for the same code would have no
// effect.
constexpr CodeRow kRows[] = {
    {platform::kAccessViolation, kGeneralProtectionFault, true},
    {platform::kIllegalInstruction, kGeneralProtectionFault, true},
    {platform::kArrayBoundsExceeded, kRangeError, false},
    {platform::kFloatDenormalOperand, kFloatUnderflowError, true},
    {platform::kFloatDivideByZero, kDivisionByZero, true},
    {platform::kFloatInexactResult, kInvalidFloatOperation, true},
    {platform::kFloatInvalidOperation, kInvalidFloatOperation, true},
    {platform::kFloatOverflow, kFloatOverflowError, true},
    {platform::kFloatStackCheck, kInvalidFloatOperation, true},
    {platform::kFloatUnderflow, kFloatUnderflowError, true},
    {platform::kIntegerDivideByZero, kDivisionByZero, true},
    {platform::kIntegerOverflow, kArithmeticOverflow, false},
    {platform::kPrivilegedInstruction, kPrivilegedInstructionError, false},
    {platform::kStackOverflow, kStackOverflowError, false},
    {platform::kControlCExit, kUnhandledException, true},
};

// The top two bits of a code are its severity: 0xC0000005 masks to 0xC0000000, an error, while
// 0x80000003 masks to 0x80000000, a warning, and fails the test.
constexpr std::uint32_t kSeverityMask = 0xC0000000;
constexpr std::uint32_t kErrorSeverity = 0xC0000000;

}  // namespace

FaultRow map_fault(std::uint32_t code, bool prefetch) {
  if (code == platform::kAccessViolation && prefetch) return {true, 0, false};
  for (const CodeRow& row : kRows)
    if (row.code == code) return {false, row.number, row.reset_fpu};
  if ((code & kSeverityMask) == kErrorSeverity) return {false, kUnhandledException, true};
  return {false, kOtherFault, true};
}

}  // namespace runtime
