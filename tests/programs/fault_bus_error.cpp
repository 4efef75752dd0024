// A load from a page of a file mapping that lies past the end of the file: a
// bus error other than a misaligned access, run-time error 216 at the load.
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/checks.h"
#include "runtime/entry.h"
#include "tests/programs/fault_program.h"

namespace {

const volatile char* g_past_the_end = nullptr;
volatile char g_value = 0;

// Two pages mapped of a file one page long.
void map_past_the_end() {
  const long page = sysconf(_SC_PAGESIZE);
  const int fd = memfd_create("fault_bus_error", 0);
  if (fd < 0 || ftruncate(fd, page) != 0) _exit(90);
  void* p = mmap(nullptr, 2 * static_cast<std::size_t>(page), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) _exit(91);
  g_past_the_end = static_cast<const char*>(p) + page;
}

void load_past_the_end() {
  runtime::STACKCHECK(32);
  FAULT_PROGRAM_MARK(fault_begins);
  g_value = *g_past_the_end;
  FAULT_PROGRAM_MARK(fault_ends);
}

void block() {
  map_past_the_end();
  fault_program::run_faulting_procedure(load_past_the_end);
}

}  // namespace

int main() {
  runtime::EXE_ENTRY(block);
}
