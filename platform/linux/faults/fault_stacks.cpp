/*
 * Maps guarded stacks and finds the calling thread's own stack, by a lookup that differs for the
 * main thread, keeping the answer per thread.
 */
#include "platform/linux/faults/fault_stacks.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/linux/faults/main_stack.h"

namespace platform {
namespace {

bool on_main_thread() {
  // On Linux the main thread's id equals the process id.
  return gettid() == getpid();
}

StackRegion find_own_stack() {
  return on_main_thread() ? main_thread_stack() : library_thread_stack();
}

}  // namespace

StackRegion map_stack_region(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Whole pages: with 4096-byte pages, 65537 becomes 69632.
  size = (size + page - 1) / page * page;
  void* p = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return {};
  mprotect(p, page, PROT_NONE);
  // The guard page was mapped on top of `size`, so none of it is lost.
  const auto base = reinterpret_cast<std::uintptr_t>(p) + page;
  return {base, base + size};
}

const StackRegion& own_stack() {
  thread_local const StackRegion region = find_own_stack();
  return region;
}

void prepare_own_stack() {
  if (!on_main_thread()) own_stack();
}

std::uint64_t stack_size_limit() {
  rlimit limit{};
  // A failed query counts as no limit.
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

}  // namespace platform
