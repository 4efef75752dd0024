/*
 * Checks reading and writing the process's own memory at addresses that may not be accessible. A
 * fixture lays out three adjacent pages with different protections, and two shared helpers check
 * reads and writes against them. The helpers run once in the test process and once in a child
 * whose kernel calls for this are refused, so both routes must give the same answers.
 */
#include "platform/common/process_memory.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class ProcessMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // One mapping keeps the three pages adjacent, so a read can run from one straight into the
    // next.
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    // readable and writable | inaccessible | read-only
    std::memset(base_, 'a', page_);
    // The page must be filled before the mprotect calls below, since a store into it would fault
    // once it is read-only.
    std::memset(base_ + 2 * page_, 'c', page_);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    ASSERT_EQ(mprotect(base_ + 2 * page_, page_, PROT_READ), 0);
  }
  void TearDown() override { munmap(base_, 3 * page_); }

  std::size_t page_ = 0;
  char* base_ = nullptr;
};

void expect_reads_stop_where_the_readable_bytes_end(char* base_, std::size_t page_) {
  char buffer[100];
  // The read asks for 100 bytes but starts 40 before the inaccessible page, so it must return the
  // partial count 40 rather than fail.
  EXPECT_EQ(platform::read_own_memory(base_ + page_ - 40, buffer, sizeof buffer), 40u);
  EXPECT_EQ(std::string(buffer, 40), std::string(40, 'a'));
  EXPECT_EQ(platform::read_own_memory(base_ + 2 * page_, buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(buffer[99], 'c');
  EXPECT_EQ(platform::read_own_memory(base_ + page_, buffer, 1), 0u);
  EXPECT_EQ(platform::read_own_memory(nullptr, buffer, 8), 0u);
}

void expect_writes_need_writable_memory(char* base_, std::size_t page_) {
  const std::uint64_t word = 0x1122334455667788;
  ASSERT_TRUE(platform::write_own_memory(base_ + 64, &word, sizeof word));
  std::uint64_t back;
  std::memcpy(&back, base_ + 64, sizeof back);
  EXPECT_EQ(back, word);
  EXPECT_FALSE(platform::write_own_memory(base_ + page_, &word, sizeof word));
  // Being readable is not enough for a write, and the byte checked next shows that the refused
  // write left the page as it was.
  EXPECT_FALSE(platform::write_own_memory(base_ + 2 * page_, &word, sizeof word));
  EXPECT_EQ(base_[2 * page_], 'c');
  EXPECT_FALSE(platform::write_own_memory(nullptr, &word, sizeof word));
}

TEST_F(ProcessMemoryTest, AReadStopsExactlyWhereTheReadableBytesEnd) {
  expect_reads_stop_where_the_readable_bytes_end(base_, page_);
}

TEST_F(ProcessMemoryTest, AWriteNeedsWritableMemory) {
  expect_writes_need_writable_memory(base_, page_);
}

// A seccomp filter that answers ENOSYS for process_vm_readv and
// process_vm_writev, as qemu-user does; false where none can be installed
// (qemu-user itself refuses seccomp, and has no such calls anyway).
bool refuse_the_vm_calls() {
  // Jump offsets count from the following instruction: the first comparison skips 2 and the second
  // skips 1, and both land on the ENOSYS return. Adding or moving an instruction means recounting
  // them.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_writev, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // An unprivileged process may install a filter only after it has set no_new_privs, so this order
  // matters.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In a child whose kernel refuses the calls: the same answers, exit code 0.
[[noreturn]] void check_without_the_vm_calls(char* base, std::size_t page) {
  // The result is ignored because the probe below decides: what counts is that the call fails with
  // ENOSYS, whether through the filter or without it.
  refuse_the_vm_calls();
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{base, 1};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != -1 || errno != ENOSYS) {
    std::fputs("process_vm_readv was not refused\n", stderr);
    std::exit(2);
  }
  expect_reads_stop_where_the_readable_bytes_end(base, page);
  expect_writes_need_writable_memory(base, page);
  // Expectations that fail in the child are not recorded in the parent, so they are passed on as
  // exit code 1, apart from the 2 of a failed probe.
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Where the kernel has neither call, the bytes go through a pipe.
TEST_F(ProcessMemoryTest, WithoutTheVmCallsTheAnswersAreTheSame) {
  // An installed seccomp filter cannot be removed, so it has to live in a child that exits, or
  // later tests would run under it too.
  EXPECT_EXIT(check_without_the_vm_calls(base_, page_), ::testing::ExitedWithCode(0), "");
}

}  // namespace
