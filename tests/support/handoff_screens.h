// The final-screen hand-off as a person meets it: a real host started next to
// a real run of the exercise, and what the host saved of the run's final
// screen held against what a terminal emulator shows at the end of that run.
// The Linux program and host, or the Windows ones under Wine (the run's
// process id is then the Windows one, which only the host's log tells).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/exercise_dialogue.h"
#include "tests/support/host_process.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

namespace testing_support {

std::string read_file(const std::string& path);
std::vector<std::string> lines_of(const std::string& text);
// The `name=value` lines of a host's .info file.
std::map<std::string, std::string> record_of(const std::string& info_path);
std::string hex8(unsigned value);
// How many screens a host saved in `directory` (its .info files).
int saved_screens(const std::string& directory);

// The worked example of order 3, each answer typed at its prompt, and the
// Enter the result waits for.
void type_worked_example(PtySession& s);

// The host's log lines about the run `pid` that begin with `prefix`. Other
// runs' queries may reach the host too; it passes them on.
std::vector<std::string> log_lines_starting(const HostProcess& host, const std::string& prefix,
                                            std::uint32_t pid);
// The process a host's first query came from (its `from=`), or 0.
std::uint32_t first_query_sender(const HostProcess& host);

// What the host saved in `out` of the final screen of the run `pid`, against
// what the terminal emulator shows at the end of that run: every cell, the
// size, the cursor and the attribute, and the length of the cell buffer.
void expect_host_got_the_terminal_screen(const ScratchDirectory& out, const PtySession& s,
                                         std::uint32_t pid);
// The page the host saved, read back into cells, against the terminal: every
// cell's character and colours, and the cursor.
void expect_page_shows_the_terminal_screen(const ScratchDirectory& out, const PtySession& s);
// The final screen of the worked example, as the host saved it.
void expect_final_screen_of(const ScratchDirectory& out, const PtySession& s, std::uint32_t pid);

#if defined(SECTORSUM_WINE_HOST_EXE) || defined(SECTORSUM_HOST_EXE)
// The host program that goes with the exercise program (exercise_dialogue.h).
// Under Wine it runs in the same prefix, and claims only offers made there.
inline std::unique_ptr<HostProcess> start_host(const std::vector<std::string>& args) {
#if defined(SECTORSUM_WINE_HOST_EXE)
  std::vector<std::string> wine_args{SECTORSUM_WINE_HOST_EXE};
  wine_args.insert(wine_args.end(), args.begin(), args.end());
  return std::make_unique<HostProcess>(
      SECTORSUM_WINE, wine_args,
      std::vector<std::string>{"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=-all"},
      exercise_program().patience);
#else
  return std::make_unique<HostProcess>(SECTORSUM_HOST_EXE, args, std::vector<std::string>{},
                                       exercise_program().patience);
#endif
}
#endif

}  // namespace testing_support
