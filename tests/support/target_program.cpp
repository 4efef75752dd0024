#include "tests/support/target_program.h"

#include <fstream>

namespace testing_support {
namespace {

constexpr const char* kEmulator = SECTORSUM_TEST_EMULATOR;

// The ELF machine field of a file, 0 when it is no ELF file.
unsigned elf_machine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[20] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return 0;
  return header[18] | header[19] << 8u;
}

// A program of the build is one for the machine the tests are built for, as
// the running test is (the emulator shows it its own executable as it).
bool needs_emulator(const std::string& program) {
  if (*kEmulator == '\0') return false;
  static const unsigned own = elf_machine("/proc/self/exe");
  return own != 0 && elf_machine(program) == own;
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

bool tests_run_under_emulator() {
  return *kEmulator != '\0';
}

std::string without_emulator_note(const std::string& row) {
  if (!tests_run_under_emulator()) return row;
  std::size_t at = row.find("qemu: uncaught target signal ");
  if (at == std::string::npos) return row;
  while (at > 0 && row[at - 1] == ' ') --at;
  return row.substr(0, at);
}

std::vector<std::string> program_command(const std::string& program) {
  if (needs_emulator(program)) return {kEmulator, program};
  return {program};
}

std::string command_prefix_for(const std::string& program) {
  return needs_emulator(program) ? quoted(kEmulator) + " " : std::string();
}

std::string program_command_line(const std::string& program) {
  return command_prefix_for(program) + quoted(program);
}

}  // namespace testing_support
