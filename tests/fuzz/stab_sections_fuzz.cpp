// The back-trace reads the program's own file, which someone may have cut
// short, patched or replaced. Whatever the file holds, the section lookup and
// the record search end: with a line that fits its 255 characters, or through
// the I/O check when a read runs past the end of the file or a seek goes
// before its start, which the report's caller walk takes as the end of the
// walk. Never a crash, a read outside a buffer or a search without end.
//
// The input picks a valid ELF64, PE32 or PE32+ file with a small table and
// edits it, or is the whole file itself, so that the fuzzer reaches headers
// that are nearly consistent as well as ones that are not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/io_result.h"
#include "console/run_time_errors.h"
#include "platform/fault_guard.h"
#include "runtime/error_state.h"
#include "runtime/stab_backtrace.h"
#include "tests/fuzz/byte_edits.h"
#include "tests/support/stab_file.h"
#include "tools/stabgen/stab_table.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

// Two functions of two sources, for addresses near 0x1000 and 0x2000.
stabgen::StabTable sample_table() {
  return stabgen::build_stab_table({
      {"MAIN", true, 0x1000, 0x1040, "/src/prog.pas", {{0x1000, "/src/prog.pas", 3}}},
      {"OTHER", true, 0x2000, 0x2020, "/src/other.pas", {{0x2010, "/src/other.pas", 9}}},
  });
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> valid_files() {
  const stabgen::StabTable table = sample_table();
  const std::vector<testing_support::ElfSection> sections = {
      {".text", std::string(64, '\xC3')},
      {".stab", stabgen::record_bytes(table)},
      {".stabstr", table.strings},
  };
  const std::string dir = testing_support::temporary_directory();
  const std::string path = dir + "/program";
  testing_support::write_elf_file(path, sections);
  std::vector<std::string> files = {file_bytes(path)};
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  files.push_back(testing_support::pe_file_bytes(sections, testing_support::PeKind::pe32));
  files.push_back(testing_support::pe_file_bytes(sections, testing_support::PeKind::pe32_plus));
  return files;
}

// The program's file: one in memory, reopened by its name as the module opens
// the executable.
struct ProgramFile {
  int fd = -1;
  std::string path;
};

ProgramFile& program_file() {
  static ProgramFile file = [] {
    ProgramFile f;
    f.fd = ::memfd_create("program", MFD_CLOEXEC);
    check(f.fd >= 0, "no memory file");
    f.path = "/proc/self/fd/" + std::to_string(f.fd);
    return f;
  }();
  return file;
}

void store(const std::string& bytes) {
  const ProgramFile& f = program_file();
  check(::ftruncate(f.fd, 0) == 0, "cannot empty the file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(f.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    check(n > 0, "cannot write the file");
    done += static_cast<std::size_t>(n);
  }
}

struct Lookup {
  std::uintptr_t address;
  console::ShortString line;
};

void look_up(void* argument) {
  Lookup& lookup = *static_cast<Lookup*>(argument);
  lookup.line = runtime::STABBACKTRACESTR(reinterpret_cast<void*>(lookup.address));
}

// A stop other than the I/O check's would be a fault of its own.
bool is_io_stop(std::uint16_t code) {
  return code == console::kInputEnded || code == console::errno_to_io_result(EINVAL);
}

void try_file(const std::string& bytes) {
  store(bytes);
  for (const std::uintptr_t address : {0x1004u, 0x2012u, 0x0u}) {
    testing_support::reset_stabs_module(program_file().path);
    runtime::ERRORCODE = 0;
    runtime::ERRORADDR = nullptr;
    Lookup lookup{address, {}};
    if (platform::run_guarded(look_up, &lookup)) {
      check(lookup.line.view().size() <= 255, "a line beyond 255 characters");
      check(lookup.line.view().substr(0, 3) == "  $", "a line without its address");
    } else {
      check(is_io_stop(runtime::ERRORCODE), "a stop that is no I/O error");
      check(runtime::ERRORADDR != nullptr, "a stop without its address");
    }
  }
  runtime::CLOSESTABS();
  console::INOUTRES = 0;
  runtime::ERRORCODE = 0;
  runtime::ERRORADDR = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> files = valid_files();
  // The edits start from files whose tables are found.
  static const bool bases_found = [] {
    for (const std::string& file : files) {
      store(file);
      testing_support::reset_stabs_module(program_file().path);
      Lookup lookup{0x2012, {}};
      if (!platform::run_guarded(look_up, &lookup) ||
          lookup.line.view() != "  $00002012  OTHER,  line 9 of /src/other.pas")
        return false;
    }
    runtime::CLOSESTABS();
    return true;
  }();
  check(bases_found, "the tables of a valid file are not found");
  if (size == 0) return 0;
  const std::size_t pick = data[0] % (files.size() + 1);
  if (pick == files.size()) {
    try_file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  try_file(fuzzing::edited(files[pick], data + 1, size - 1));
  return 0;
}
