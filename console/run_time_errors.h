// The run-time error numbers: the report prints only the number, and the
// process exit code is its low 8 bits. The I/O results (100 to 106) are what a
// channel operation leaves in INOUTRES; an I/O result taken over from an
// operating-system error shares the same range and may equal any of these.
#pragma once

#include <cstdint>

namespace console {

// I/O results set by the channel layer itself.
inline constexpr std::uint16_t kInputEnded = 100;  // read past the end of the input or file
inline constexpr std::uint16_t kShortWrite = 101;  // fewer characters written than buffered
// 102 (a channel never assigned) cannot occur: every channel record is
// prepared by ASSIGNTEXT before it is opened.
inline constexpr std::uint16_t kNotOpen = 103;
// 104 (read from a channel open for writing) cannot occur either: the only
// channel read, INPUT, is opened for reading once and stays so.
inline constexpr std::uint16_t kNotOpenForOutput = 105;  // write to or flush of an input channel
inline constexpr std::uint16_t kInvalidNumber = 106;

// Run-time errors of the checks and the faults.
// (203 and 204 belong to a memory manager this program does not have.)
inline constexpr std::uint16_t kDivisionByZero = 200;
inline constexpr std::uint16_t kRangeError = 201;
inline constexpr std::uint16_t kStackOverflowError = 202;
inline constexpr std::uint16_t kFloatOverflowError = 205;
inline constexpr std::uint16_t kFloatUnderflowError = 206;
inline constexpr std::uint16_t kInvalidFloatOperation = 207;
inline constexpr std::uint16_t kArithmeticOverflow = 215;
inline constexpr std::uint16_t kGeneralProtectionFault = 216;
inline constexpr std::uint16_t kUnhandledException = 217;
inline constexpr std::uint16_t kPrivilegedInstructionError = 218;
inline constexpr std::uint16_t kOtherFault = 255;

}  // namespace console
