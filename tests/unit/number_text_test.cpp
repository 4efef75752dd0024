/*
 * Checks the text that INT_STR and HEXSTR make of integers, and the result that errno_to_io_result
 * gives for an operating system error number.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/io_result.h"

namespace {

TEST(IntStr, SignedAndUnsignedValues) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-7, "-7"},
               {10, "10"},
               {2147483647, "2147483647"},
               {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(console::INT_STR(c.value).view(), c.text) << c.value;
  EXPECT_EQ(console::INT_STR(std::uint32_t{4294967295u}).view(), "4294967295");
  EXPECT_EQ(console::INT_STR(std::uint32_t{0}).view(), "0");
}

// The second argument is the exact digit count, for padding and cutting alike: 0x4011A3 with 8
// gains two zeros, while 0xABC with 2 keeps only BC.
TEST(HexStr, ExactlyTheAskedDigitsOfTheLowBits) {
  EXPECT_EQ(console::HEXSTR(0x4011A3, 8).view(), "004011A3");
  EXPECT_EQ(console::HEXSTR(0x7FFFDEADBEEFull, 8).view(), "DEADBEEF");
  EXPECT_EQ(console::HEXSTR(0xABC, 2).view(), "BC");
  EXPECT_EQ(console::HEXSTR(0, 4).view(), "0000");
}

// Numbers that are not remapped keep their low 16 bits, so 1450 stays as it is and 0x12345 becomes
// 0x2345.
TEST(Errno2InOutRes, MapsTheOperatingSystemsNumbers) {
  const struct {
    int error;
    std::uint16_t result;
  } cases[] = {{0, 0},  {2, 2},   {18, 18}, {19, 150}, {25, 156},    {31, 162},
               {32, 5}, {145, 5}, {183, 5}, {33, 33},  {1450, 1450}, {0x12345, 0x2345}};
  for (const auto& c : cases) EXPECT_EQ(console::errno_to_io_result(c.error), c.result) << c.error;
}

}  // namespace
