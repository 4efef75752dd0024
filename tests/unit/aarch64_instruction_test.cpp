// Which AArch64 instruction words a fault's closer look takes for privileged
// or for a breakpoint. The words are those the assembler gives.
#include "platform/aarch64_instruction.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One instruction with the answers expected of the two predicates. The word is the number itself,
// not its bytes in memory order.
struct Word {
  const char* instruction;
  std::uint32_t word;
  bool privileged;
  bool breakpoint;
};

// Near neighbours mark the borders: 0xD4A00001 is privileged and 0xD4A00000 is not; 0xD4200000 is
// a breakpoint and 0xD4200001 is not. Among 0xD4000001, 0xD4000002 and 0xD4000003 only the low
// bits tell svc from hvc and smc. No row expects both answers to be true.
const Word kWords[] = {
    {"mrs x0, sctlr_el1", 0xD5381000, true, false},
    {"msr sctlr_el1, x0", 0xD5181000, true, false},
    {"mrs x0, midr_el1 (the kernel emulates it; refused, it is privileged)", 0xD5380000, true,
     false},
    {"msr daifset, #2", 0xD50342DF, true, false},
    {"tlbi vmalle1", 0xD508871F, true, false},
    {"hvc #0", 0xD4000002, true, false},
    {"smc #0", 0xD4000003, true, false},
    {"hlt #0", 0xD4400000, true, false},
    {"dcps1", 0xD4A00001, true, false},
    {"dcps3", 0xD4A00003, true, false},
    {"eret", 0xD69F03E0, true, false},
    {"eretaa", 0xD69F0BFF, true, false},
    {"drps", 0xD6BF03E0, true, false},
    {"brk #0", 0xD4200000, false, true},
    {"brk #0x3e8", 0xD4207D00, false, true},
    {"svc #0", 0xD4000001, false, false},
    {"udf #0", 0x00000000, false, false},
    {"ret", 0xD65F03C0, false, false},
    {"nop", 0xD503201F, true, false},  // of the system class; a hint is never refused
    {"ldr x0, [x1]", 0xF9400020, false, false},
    {"sdiv w0, w1, w2", 0x1AC20C20, false, false},
    {"the encoding below dcps1 (unallocated)", 0xD4A00000, false, false},
    {"brk's encoding with the low bits of svc (unallocated)", 0xD4200001, false, false},
};

// Both predicates are asked about each word, so one that accepts too much fails on the rows meant
// for the other.
TEST(Aarch64Instruction, EachWordIsPrivilegedOrABreakpointAsItsInstructionIs) {
  for (const Word& w : kWords) {
    SCOPED_TRACE(w.instruction);
    EXPECT_EQ(platform::is_aarch64_privileged_encoding(w.word), w.privileged);
    EXPECT_EQ(platform::is_aarch64_breakpoint_encoding(w.word), w.breakpoint);
  }
}

TEST(Aarch64Instruction, AWordIsReadLittleEndianAndAnUnreadableOneIsNone) {
  // The lowest byte comes first: 00 10 38 D5 reads as 0xD5381000, the first word of the table.
  const unsigned char bytes[] = {0x00, 0x10, 0x38, 0xD5};
  std::uint32_t word = 0;
  ASSERT_TRUE(platform::read_aarch64_instruction(bytes, word));
  EXPECT_EQ(word, 0xD5381000u);
  // A null address has to come back as false, not as a read through it.
  EXPECT_FALSE(platform::read_aarch64_instruction(nullptr, word));
}

}  // namespace
