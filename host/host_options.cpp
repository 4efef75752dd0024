/*
 * Reads the command line from left to right into HostOptions, where an option not given keeps its
 * default and a repeated one takes its last value. Help, version and the first error end the
 * reading at once, so `options` may then be half filled and is meant for use only after kRun. A
 * value is the argument after its option: "-n 3" is read, while "-n=3" is an unknown option.
 */
#include "host/host_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {

const char kHostUsage[] =
    "usage: sectorsum-host [options]\n"
    "Takes the final screen of each sectorsum run of this user and saves it as\n"
    "PREFIX-N.txt (plain text), PREFIX-N.ansi (with colours), PREFIX-N.html (a\n"
    "page showing the screen) and PREFIX-N.info (cursor, size, attribute).\n"
    "Logs one line per message on standard error.\n"
    "\n"
    "  -o, --out DIR       directory for the screens (default: the current one)\n"
    "  -p, --prefix NAME   base name of the files (default: screen)\n"
    "  -c, --claim MODE    first: claim every offer (default);\n"
    "                      thread: claim the thread query, then the offer for that thread;\n"
    "                      none: claim nothing, only log the queries\n"
    "      --pid PID       take only the offers of this process\n"
    "  -n, --count N       end after N screens (default: until interrupted)\n"
    "  -t, --timeout SECS  end after SECS seconds; exit status 2 if fewer than N came\n"
    "  -q, --quiet         no log, only errors\n"
    "  -h, --help          show this text\n"
    "      --version       show the version\n";

const char kHostVersion[] = "sectorsum-host " SECTORSUM_VERSION "\n";

namespace {

// strtoll reports overflow only through errno, which a success does not reset, so it is cleared
// first. `end` must reach the terminating NUL: "12x" stops at the x and is refused. `value` is
// untouched on failure.
bool parse_whole_number(const char* text, long long low, long long high, long long& value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool parse_seconds(const char* text, double& value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod also reads "inf" and "nan" without setting errno, and a nan would pass both
  // comparisons, hence isfinite. Zero is refused because a stored 0 means no timeout.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e6) return false;
  value = v;
  return true;
}

}  // namespace

ParseResult parse_host_options(int argc, const char* const* argv, HostOptions& options,
                               std::string& error) {
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "-h" || arg == "--help") return ParseResult::kHelp;
    if (arg == "--version") return ParseResult::kVersion;
    if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
      continue;
    }
    const bool takes_value = arg == "-o" || arg == "--out" || arg == "-p" || arg == "--prefix" ||
                             arg == "-c" || arg == "--claim" || arg == "--pid" || arg == "-n" ||
                             arg == "--count" || arg == "-t" || arg == "--timeout";
    if (!takes_value) {
      error = "unknown option " + arg;
      return ParseResult::kError;
    }
    // Checked before `++k` so that argv is not read past its last argument. Whatever follows is
    // taken as the value, even if it looks like an option: "-o -q" names a directory "-q".
    if (k + 1 >= argc) {
      error = arg + " needs a value";
      return ParseResult::kError;
    }
    const char* value = argv[++k];
    long long number = 0;
    if (arg == "-o" || arg == "--out") {
      if (!*value) {
        error = "empty directory";
        return ParseResult::kError;
      }
      options.out_directory = value;
    } else if (arg == "-p" || arg == "--prefix") {
      // The sink joins directory, slash and prefix, so a slash in the prefix would put the files
      // into some other directory.
      if (!*value || std::strchr(value, '/')) {
        error = "the prefix must be a plain file name";
        return ParseResult::kError;
      }
      options.prefix = value;
    } else if (arg == "-c" || arg == "--claim") {
      const std::string mode = value;
      if (mode == "first") {
        options.mode = ClaimMode::kFirstOffer;
      } else if (mode == "thread") {
        options.mode = ClaimMode::kThreadQuery;
      } else if (mode == "none") {
        options.mode = ClaimMode::kNone;
      } else {
        error = "unknown claim mode " + mode;
        return ParseResult::kError;
      }
    } else if (arg == "--pid") {
      if (!parse_whole_number(value, 1, 0x7FFFFFFF, number)) {
        error = std::string("bad process id ") + value;
        return ParseResult::kError;
      }
      options.only_pid = static_cast<std::uint32_t>(number);
    } else if (arg == "-n" || arg == "--count") {
      // The lower bound is 1 because a stored 0 means no limit; the upper one keeps the cast to
      // int exact.
      if (!parse_whole_number(value, 1, 1000000, number)) {
        error = std::string("bad count ") + value;
        return ParseResult::kError;
      }
      options.count = static_cast<int>(number);
    } else {
      // Only -t and --timeout get this far. An option added to takes_value needs its own branch
      // above, or its value would be read as a timeout.
      if (!parse_seconds(value, options.timeout_s)) {
        error = std::string("bad timeout ") + value;
        return ParseResult::kError;
      }
    }
  }
  return ParseResult::kRun;
}

}  // namespace host
