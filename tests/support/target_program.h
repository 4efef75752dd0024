// Starting a program of this build. In a cross build whose tests run under an
// emulator (qemu-user for an AArch64 build on x86-64), a program of the
// build cannot be started by itself, since the kernel runs only the build
// machine's programs: it is started by the emulator, the way the tests
// themselves are (CMAKE_CROSSCOMPILING_EMULATOR). Any other program (a
// shell, stty) starts as it is. Natively, every program starts as it is.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Whether the tests run under an emulator.
bool tests_run_under_emulator();

// A row of the terminal without what qemu-user writes on the terminal when a
// signal ends the program ("qemu: uncaught target signal 3 (Quit) - core
// dumped"), the note a native run does not have; natively the row as it is.
std::string without_emulator_note(const std::string& row);

// The words that start `program`: the emulator and the program, or the
// program alone.
std::vector<std::string> program_command(const std::string& program);

// The same as a shell command line, each word quoted.
std::string program_command_line(const std::string& program);

// What a shell command line puts before the program `program` names in
// another way (relative to another directory, through a link, on PATH):
// nothing, or the emulator's quoted word and a blank.
std::string command_prefix_for(const std::string& program);

}  // namespace testing_support
