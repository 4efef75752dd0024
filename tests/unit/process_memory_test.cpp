#include "platform/common/process_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

class ProcessMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    // readable and writable | inaccessible | read-only
    std::memset(base_, 'a', page_);
    std::memset(base_ + 2 * page_, 'c', page_);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    ASSERT_EQ(mprotect(base_ + 2 * page_, page_, PROT_READ), 0);
  }
  void TearDown() override { munmap(base_, 3 * page_); }

  std::size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(ProcessMemoryTest, AReadStopsExactlyWhereTheReadableBytesEnd) {
  char buffer[100];
  EXPECT_EQ(platform::read_own_memory(base_ + page_ - 40, buffer, sizeof buffer), 40u);
  EXPECT_EQ(std::string(buffer, 40), std::string(40, 'a'));
  EXPECT_EQ(platform::read_own_memory(base_ + 2 * page_, buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(buffer[99], 'c');
  EXPECT_EQ(platform::read_own_memory(base_ + page_, buffer, 1), 0u);
  EXPECT_EQ(platform::read_own_memory(nullptr, buffer, 8), 0u);
}

TEST_F(ProcessMemoryTest, AWriteNeedsWritableMemory) {
  const std::uint64_t word = 0x1122334455667788;
  ASSERT_TRUE(platform::write_own_memory(base_ + 64, &word, sizeof word));
  std::uint64_t back;
  std::memcpy(&back, base_ + 64, sizeof back);
  EXPECT_EQ(back, word);
  EXPECT_FALSE(platform::write_own_memory(base_ + page_, &word, sizeof word));
  EXPECT_FALSE(platform::write_own_memory(base_ + 2 * page_, &word, sizeof word));
  EXPECT_EQ(base_[2 * page_], 'c');
  EXPECT_FALSE(platform::write_own_memory(nullptr, &word, sizeof word));
}

}  // namespace
