// What a key and a screen cost the Windows program under Wine, next to the
// plain C console program of the same dialogue
// (fixtures/plain_console_dialogue.c): the console calls and the requests
// they make of the console per typed digit and per Backspace (counted in a
// relay trace of the run), the echo of a digit, the bytes the terminal gets
// for the worked example, and a 64 KiB paste with Enter to the end of the
// run. The runs go in a Wine prefix of the benchmark's own, whose relay
// trace lists only the calls counted here. Prints figures, asserts nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/bench_figure.h"
#include "tests/support/dialogue_cost.h"

namespace {

using testing_support::DialogueProgram;
using namespace std::chrono_literals;

DialogueProgram under_wine(const std::string& exe, const std::string& debug,
                           const std::string& trace) {
  // Wine writes its trace on the standard error, which is the terminal
  // otherwise.
  return {exe,
          {.program = "/bin/sh",
           .args = {"-c", "exec \"$@\" 2>\"$SECTORSUM_TRACE\"", "sh", SECTORSUM_WINE, exe},
           .env = {"WINEPREFIX=" SECTORSUM_WINE_PREFIX, "WINEDEBUG=" + debug,
                   "SECTORSUM_TRACE=" + trace},
           .wait_timeout = 40s},
          true};
}

DialogueProgram program(const std::string& name, const std::string& exe) {
  DialogueProgram p = under_wine(exe, "-all", "/dev/null");
  p.name = name;
  return p;
}

testing_support::TracedProgram traced(const std::string& exe) {
  return [exe](const std::string& trace) { return under_wine(exe, "+relay", trace); };
}

// The console calls the program itself makes of kernel32 (their return
// address lies in its image, linked at 0x400000: the console functions, the
// standard handles and the waits) and the requests to the console device
// that kernel32 makes, on the program's thread: the relay lines
// "0110:Call KERNEL32.WriteConsoleW(...) ret=004016bd" and
// "0110:Call ntdll.NtDeviceIoControlFile(...) ret=7b00bca9". Other calls
// (the code page conversions of the number reading among them) are not
// counted.
std::vector<double> console_calls(const std::string& trace) {
  static const std::regex call(
      R"(^([0-9a-f]{4}):Call ([A-Za-z0-9_]+)\.(\w+)\(.*ret=([0-9a-f]{8})$)");
  std::ifstream file(trace);
  std::string thread;
  double calls = 0;
  double requests = 0;
  for (std::string line; std::getline(file, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, call)) continue;
    const unsigned long ret = std::stoul(m[4], nullptr, 16);
    const bool from_program = ret >= 0x400000 && ret < 0x10000000;
    if (thread.empty() && from_program && m[2] == "KERNEL32") thread = m[1];
    if (m[1] != thread) continue;
    const std::string name = m[3];
    const bool console_call = name.find("Console") != std::string::npos || name == "GetStdHandle" ||
                              name.starts_with("WaitFor");
    if (from_program && m[2] == "KERNEL32" && console_call) ++calls;
    if (m[2] == "ntdll" && m[3] == "NtDeviceIoControlFile") ++requests;
  }
  return {calls, requests};
}

bool windows_tool(const std::string& what) {
  const std::string command = "'" SECTORSUM_WINDOWS_TOOL "' " + what +
                              " '" SECTORSUM_WINE_PREFIX "' </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The relay trace lists the functions of kernel32 and the console requests,
// and nothing of the many others.
bool trace_only_console_calls() {
  const std::string command =
      "env -u DISPLAY WINEPREFIX='" SECTORSUM_WINE_PREFIX "' WINEDEBUG=-all '" SECTORSUM_WINE
      "' reg add 'HKCU\\Software\\Wine\\Debug' /v RelayInclude /t REG_SZ /d "
      "'KERNEL32.*;ntdll.NtDeviceIoControlFile' /f </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
  if (!windows_tool("prefix") || !windows_tool("start") || !trace_only_console_calls()) {
    std::printf("a key and a screen under Wine: no Wine prefix\n");
    return 0;
  }
  std::printf("a key and a screen under Wine: sectorsum.exe vs the plain C console program\n");
  testing_support::print_per_key_counts(traced(SECTORSUM_WINE_EXE),
                                        traced(SECTORSUM_WINE_PLAIN_EXE), console_calls,
                                        {"calls", "requests"}, 20, 200ms);
  testing_support::print_dialogue_costs(program("sectorsum", SECTORSUM_WINE_EXE),
                                        program("plain", SECTORSUM_WINE_PLAIN_EXE),
                                        {.echo_rounds = 30, .paste_limit = 60s});
  windows_tool("stop");
  return 0;
}
