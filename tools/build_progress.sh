# shellcheck shell=bash
# Sourced by ./run and ./check: configures and builds a build directory with
# the build tool's output kept in a log. On a terminal the tool's progress
# ("[12/80] Building CXX object ...") is shown on one line of standard error
# that each step overwrites and that is erased when the build is done, so
# nothing is left on the screen; a build with nothing to do shows nothing.
# A failed build shows its errors and names the log. Tests run the same way.
#
#   source tools/build_progress.sh
#   configure_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   build_targets "$dir" sectorsum

# The width of the terminal on standard error.
stderr_columns() {
  local size
  size="$(stty size <&2 2>/dev/null)" || size=""
  echo "${size#* }" | grep -x '[0-9][0-9]*' || echo "${COLUMNS:-80}"
}

# Reads the build tool's output and shows each step on the same line, cut to
# the terminal's width. Lines that report a target as already built are
# skipped, so that a build with nothing to do stays silent.
show_progress() {
  local label="$1" width line shown=0
  width="$(stderr_columns)"
  while IFS= read -r line; do
    case "$line" in
      "-- Configuring"* | "["*"] Building"* | "["*"] Linking"* | "["*"] Adding"* | "["*"] Generating"*) ;;
      *) continue ;;
    esac
    line="$label: ${line//CMakeFiles\/*.dir\//}"
    printf '\r\033[K%s' "${line:0:width-1}" >&2
    shown=1
  done
  if ((shown)); then printf '\r\033[K' >&2; fi
  return 0
}

# Reads ctest's output. On a terminal each passed test replaces the one
# before on one line, cut to the terminal's width; every other line (a failed
# test's output, the summary) is shown whole.
show_test_progress() {
  local width line shown=0
  width="$(stderr_columns)"
  local started='^ *Start +[0-9]+: ' passed='^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed '
  while IFS= read -r line; do
    if [[ $line =~ $started ]]; then
      continue
    elif [[ $line =~ $passed ]]; then
      printf '\r\033[K%s' "${line:0:width-1}" >&2
      shown=1
    else
      if ((shown)); then printf '\r\033[K' >&2; fi
      shown=0
      printf '%s\n' "$line"
    fi
  done
  if ((shown)); then printf '\r\033[K' >&2; fi
  return 0
}

# ctest pads each result line with dots to its longest test name, and names
# a value-parameterised GoogleTest case with its value a second time
# ("  # GetParam() = ..."); in a log the padding becomes three dots and the
# repeated value goes, so that the lines stay short.
unpad_test_results() {
  local result='^( *[0-9]+/[0-9]+ +Test +#[0-9]+: .*)'
  sed -u -E -e 's/^( *Start +[0-9]+: .*)  # GetParam\(\) = .*$/\1/' \
    -e "s|$result \\.+ *|\\1 ... |" -e "s|$result  # GetParam\\(\\) = .* \\.\\.\\. |\\1 ... |"
}

# Runs ctest in `dir` with the given options, every test shown as it passes.
run_tests() {
  local dir="$1"
  shift
  if [[ -t 2 ]]; then
    (set -o pipefail && cd "$dir" && ctest --output-on-failure -j"$build_jobs" "$@" |
      show_test_progress)
  else
    (set -o pipefail && cd "$dir" && ctest --output-on-failure -j"$build_jobs" "$@" |
      unpad_test_results)
  fi
}

# How many jobs a build runs at once.
build_jobs="${SECTORSUM_JOBS:-$(nproc)}"

# Runs a build command with its output written to `log`, showing its
# progress where standard error is a terminal. On failure the lines that are
# not progress (the compiler's messages) are shown.
run_logged() {
  local label="$1" log="$2" status=0
  shift 2
  if [[ -t 2 ]]; then
    (set -o pipefail && "$@" 2>&1 | tee "$log" | show_progress "$label") || status=1
  else
    "$@" >"$log" 2>&1 || status=1
  fi
  if ((status)); then
    grep -v '^\[[ 0-9%/]*\] ' "$log" | tail -n 60 >&2
    echo "$label: the build failed; its whole output is in $log" >&2
    return 1
  fi
}

# The source tree, and how a build directory is named in the progress line.
build_source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_label() {
  echo "building ${1#"$build_source_root"/}"
}

# Configures `dir` from this source tree with the given options. A new build
# directory uses Ninja, whose build with nothing to do takes a fraction of
# make's; one made before keeps its generator.
configure_build() {
  local dir="$1"
  shift
  local generator=()
  [[ -f "$dir/CMakeCache.txt" ]] || generator=(-G Ninja)
  mkdir -p "$dir"
  [[ -t 2 ]] && printf '\r\033[K%s: configuring' "$(build_label "$dir")" >&2
  run_logged "$(build_label "$dir")" "$dir/build.log" \
    cmake -S "$build_source_root" -B "$dir" "${generator[@]}" "$@"
  [[ -t 2 ]] && printf '\r\033[K' >&2
  # A build that lacks what the report's debug records need says so, once,
  # where it cannot be missed, with what to install.
  sed -n "s|^-- \\(stabs: not added.*plain addresses\\)\$|WARNING: $(build_label "$dir"): \\1|p" \
    "$dir/build.log" >&2
}

# Builds the given targets of `dir` (its default targets without any).
build_targets() {
  local dir="$1"
  shift
  local targets=()
  (($#)) && targets=(--target "$@")
  run_logged "$(build_label "$dir")" "$dir/build.log" \
    cmake --build "$dir" "${targets[@]}" -j"$build_jobs"
}
