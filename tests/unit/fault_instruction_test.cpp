/*
 * Tests the decoding that tells what instruction a fault came from: prefetches, privileged
 * instructions and the divisor of a division. The encoding tests pass byte arrays with a length,
 * so cut-off input can be tried; the address tests pass pointers, to the assembled instructions or
 * to a page set up beside an inaccessible one. The instructions under test are read as data and
 * not executed.
 */
#include "runtime/fault_instruction.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/x86_instruction.h"

// Real instructions in the text segment, for the questions about addresses.
asm(R"(
    .text
    .globl fault_instruction_test_prefetch
fault_instruction_test_prefetch:
    prefetcht0 (%rax)
    .globl fault_instruction_test_prefetchw_r9
fault_instruction_test_prefetchw_r9:
    prefetchw 8(%r9)
    .globl fault_instruction_test_store
fault_instruction_test_store:
    movl $1, (%rax)
    .globl fault_instruction_test_halt
fault_instruction_test_halt:
    hlt
    ret
)");

// Declared as arrays so that each name is itself the address of its label, and with C linkage so
// that it matches the label's spelling.
extern "C" const char fault_instruction_test_prefetch[], fault_instruction_test_prefetchw_r9[],
    fault_instruction_test_store[], fault_instruction_test_halt[];

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts `count` copies of one prefix before `rest`, for the cases around the limit on prefixes.
Bytes with_prefixes(std::size_t count, std::uint8_t prefix, Bytes rest) {
  Bytes b(count, prefix);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// One instruction and the answers expected from both recognisers; each case is put to both, so a
// prefetch must also be denied as privileged.
struct Encoding {
  const char* name;
  Bytes bytes;
  bool prefetch;
  bool privileged;
};

const Bytes kPrefetchT0{0x0F, 0x18, 0x08};

TEST(FaultInstructionTest, EncodingsAreSortedOutAfterTheirPrefixes) {
  // The prefix cases fix the limit: 14 before the opcode are accepted, 15 are not, and a REX byte
  // counts, as 13 and a REX make 14. The short cases require the recognisers to go by the length,
  // as the empty vector's data pointer may be null.
  const Encoding cases[] = {
      {"prefetchnta", {0x0F, 0x18, 0x00}, true, false},
      {"prefetcht0", kPrefetchT0, true, false},
      {"prefetch (3DNow!)", {0x0F, 0x0D, 0x00}, true, false},
      {"prefetchw", {0x0F, 0x0D, 0x08}, true, false},
      {"prefetch behind segment and size prefixes", {0x2E, 0x67, 0x0F, 0x18, 0x08}, true, false},
      {"prefetch behind a REX byte", {0x41, 0x0F, 0x18, 0x08}, true, false},
      {"prefetch behind 14 prefixes", with_prefixes(14, 0x66, kPrefetchT0), true, false},
      {"prefetch behind 15 prefixes", with_prefixes(15, 0x66, kPrefetchT0), false, false},
      {"prefetch behind 13 prefixes and REX", with_prefixes(13, 0xF3, {0x48, 0x0F, 0x18, 0x08}),
       true, false},
      {"REX before a legacy prefix is no prefix chain", {0x48, 0x66, 0x0F, 0x18}, false, false},
      {"store", {0xC7, 0x00, 0x01, 0x00, 0x00, 0x00}, false, false},
      {"another two-byte opcode", {0x0F, 0xAF, 0xC1}, false, false},
      {"opcode cut off", {0x0F}, false, false},
      {"only prefixes", {0x66, 0x66}, false, false},
      {"nothing", {}, false, false},
      {"hlt", {0xF4}, false, true},
      {"cli", {0xFA}, false, true},
      {"sti", {0xFB}, false, true},
      {"in al, dx", {0xEC}, false, true},
      {"out 0x80, al", {0xE6, 0x80}, false, true},
      {"rep outsb", {0xF3, 0x6E}, false, true},
      {"mov cr3, rax", {0x0F, 0x22, 0xD8}, false, true},
      {"wrmsr", {0x0F, 0x30}, false, true},
      {"rdmsr", {0x0F, 0x32}, false, true},
      {"wbinvd", {0x0F, 0x09}, false, true},
      {"rdtsc runs in user mode", {0x0F, 0x31}, false, false},
      {"cpuid runs in user mode", {0x0F, 0xA2}, false, false},
      {"ret", {0xC3}, false, false},
  };
  for (const Encoding& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::is_prefetch_encoding(c.bytes.data(), c.bytes.size()), c.prefetch);
    EXPECT_EQ(platform::is_privileged_encoding(c.bytes.data(), c.bytes.size()), c.privileged);
  }
}

// The divisor of a faulting DIV or IDIV tells a division by zero from a
// quotient too large, which the processor reports alike.
TEST(FaultInstructionTest, TheDivisorOfADivisionIsReadFromItsOperand) {
  // Two neighbours with different values, so that an address wrong by 4 bytes shows as a wrong
  // divisor.
  struct Memory {
    std::uint32_t below = 7;
    std::uint32_t value = 0x12345678;
  } memory;
  const auto at = [](const void* p) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
  };
  // Where the instruction stands matters only to a RIP-relative operand: just
  // below the memory it reads.
  const std::uintptr_t code = at(&memory.value) - 0x100;
  std::uint8_t rip_relative[] = {0xF7, 0x3D, 0, 0, 0, 0};  // idiv dword [rip + disp32]
  // The displacement counts from the end of the instruction, not its start: 0x100 - 6 = 0xFA here.
  const auto disp = static_cast<std::int32_t>(at(&memory.value) - (code + sizeof rip_relative));
  // Goes in after the opcode and the ModRM byte.
  std::memcpy(rip_relative + 2, &disp, sizeof disp);
  struct Case {
    const char* name;
    Bytes bytes;
    int reg;  // the register given `value`, the others hold 0
    std::uint64_t value;
    bool division;
    std::uint64_t divisor;
  };
  // The processor's own register numbers, as the encodings use them; they also index `regs.r`.
  constexpr int kRax = 0, kRcx = 1, kRbx = 3, kRsp = 4, kRbp = 5, kR8 = 8;
  // Operand size decides how much of a register counts: 0x100000000 in rcx is divisor 0 for idiv
  // ecx but not for idiv rcx. The bytes F6 FC mean ah, the second byte of rax, so 0x0500 gives 5;
  // behind a REX byte they mean spl, the low byte of rsp, so 0x0503 gives 3. In the unreadable
  // case rbp is 8, so the operand would be at address 4.
  const Case cases[] = {
      {"idiv ecx", {0xF7, 0xF9}, kRcx, 0xFFFFFFFF, true, 0xFFFFFFFF},
      {"idiv ecx sees only the low 32 bits", {0xF7, 0xF9}, kRcx, 0x100000000, true, 0},
      {"idiv rcx", {0x48, 0xF7, 0xF9}, kRcx, 0x100000000, true, 0x100000000},
      {"div cx", {0x66, 0xF7, 0xF1}, kRcx, 0x10000, true, 0},
      {"idiv r8d", {0x41, 0xF7, 0xF8}, kR8, 5, true, 5},
      {"idiv ah", {0xF6, 0xFC}, kRax, 0x0500, true, 5},
      {"idiv spl", {0x40, 0xF6, 0xFC}, kRsp, 0x0503, true, 3},
      {"idiv dword [rbp - 4]", {0xF7, 0x7D, 0xFC}, kRbp, at(&memory.value) + 4, true, 0x12345678},
      {"idiv dword [rbx + rcx * 4] (rcx 0)", {0xF7, 0x3C, 0x8B}, kRbx, at(&memory.below), true, 7},
      {"idiv dword [rip + disp32]", Bytes(rip_relative, rip_relative + sizeof rip_relative), kRax,
       0, true, 0x12345678},
      {"an operand that cannot be read", {0xF7, 0x7D, 0xFC}, kRbp, 8, false, 0},
      {"neg ecx is no division", {0xF7, 0xD9}, kRcx, 1, false, 0},
      {"imul is no division", {0x0F, 0xAF, 0xC1}, kRcx, 1, false, 0},
      {"ModRM cut off", {0xF7}, kRcx, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::GeneralRegisters regs{};
    regs.r[c.reg] = c.value;
    // Starts as all ones, which no case expects, so a divisor that was never written cannot pass.
    std::uint64_t divisor = ~std::uint64_t{0};
    EXPECT_EQ(platform::divisor_of(c.bytes.data(), c.bytes.size(), code, regs, divisor),
              c.division);
    // When the call reports no divisor, the content of `divisor` is left unchecked.
    if (c.division) {
      EXPECT_EQ(divisor, c.divisor);
    }
  }
}

// The prefetch through r9 needs a REX byte, so it also covers a prefix in real code. The store has
// the same operand as the first prefetch and must still be told apart.
TEST(FaultInstructionTest, TheInstructionAtACodeAddressIsRead) {
  EXPECT_TRUE(runtime::IS_PREFETCH(fault_instruction_test_prefetch));
  EXPECT_TRUE(runtime::IS_PREFETCH(fault_instruction_test_prefetchw_r9));
  EXPECT_FALSE(runtime::IS_PREFETCH(fault_instruction_test_store));
  EXPECT_FALSE(platform::is_privileged_instruction(fault_instruction_test_store));
  EXPECT_TRUE(platform::is_privileged_instruction(fault_instruction_test_halt));
}

// A jump through a nil pointer faults with the instruction pointer at 0, and
// an instruction may end at the edge of what is mapped: such bytes are no
// instruction, and reading them must not fault.
TEST(FaultInstructionTest, BytesThatCannotBeReadAreNoInstruction) {
  EXPECT_FALSE(runtime::IS_PREFETCH(nullptr));
  EXPECT_FALSE(platform::is_privileged_instruction(nullptr));

  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* mapping =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // ASSERT and not EXPECT, because the writes below go through this pointer.
  ASSERT_NE(mapping, MAP_FAILED);
  auto* base = static_cast<std::uint8_t*>(mapping);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  // Prefixes fill the end of the readable page; the opcode would follow on
  // the inaccessible one.
  std::uint8_t* last_bytes = base + page - 3;
  // Three prefixes lead the decoder right up to the page's edge, where it must give up instead of
  // reading on.
  std::memset(last_bytes, 0x66, 3);
  EXPECT_FALSE(runtime::IS_PREFETCH(last_bytes));
  // The same prefetch wholly on the readable page is one.
  std::uint8_t* whole = base + page - 5;
  // These 5 bytes end exactly at the edge. A reader that insisted on the longest possible
  // instruction would fail here, so fewer readable bytes must be enough.
  const std::uint8_t prefetch[] = {0x66, 0x66, 0x0F, 0x18, 0x08};
  std::memcpy(whole, prefetch, sizeof prefetch);
  EXPECT_TRUE(runtime::IS_PREFETCH(whole));
  // Both pages go in one call, the inaccessible one included.
  munmap(mapping, 2 * page);
}

}  // namespace
