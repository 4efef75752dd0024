#!/usr/bin/env bash
# Checks the sources before anything is built: every C and C++ file against
# the repository's .clang-format, every shell script with shellcheck. Names
# each file that fails and exits non-zero; prints nothing when all is well.
# ./check runs it first; it takes about a second and can be run alone:
#
#   tools/check_sources.sh [TREE]
#
# TREE is the repository by default (tests/setup/check_sources_test.sh gives
# it a tree of its own).
set -euo pipefail
root="${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
cd "$root"

# Our files: those git tracks or would track, so that build trees and
# anything ignored stay out; a tree without git falls back to a search that
# skips the build trees.
our_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||'
  fi
}

# A shell script: named *.sh, or starting with a shebang that runs a shell.
is_shell_script() {
  local first
  [[ $1 == *.sh ]] && return 0
  IFS= read -r first <"$1" 2>/dev/null || return 1
  [[ $first =~ ^#!.*(/|[[:space:]])(ba)?sh([[:space:]]|$) ]]
}

sources=()
scripts=()
while IFS= read -r file; do
  [[ -f $file ]] || continue
  case "$file" in
    *.c | *.cc | *.cpp | *.h | *.hpp) sources+=("$file") ;;
    *) if is_shell_script "$file"; then scripts+=("$file"); fi ;;
  esac
done < <(our_files)

failed=0

# clang-format names the file on each line it would change ("FILE:LINE:COL:
# error: code should be clang-formatted"); one line per file is enough.
if ((${#sources[@]})); then
  if ! report="$(clang-format --dry-run --Werror --style=file "${sources[@]}" 2>&1)"; then
    failed=1
    sed -n 's/^\([^: ][^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u |
      while IFS= read -r file; do
        printf '%s: not formatted as .clang-format asks (clang-format -i %s)\n' "$file" "$file" >&2
      done
    # Any other error of clang-format's (a file it could not read, say).
    grep -e 'error:' <<<"$report" | grep -v 'code should be clang-formatted' >&2 || true
  fi
fi

# The files the scripts source are followed (-x) from each script's own
# directory; the gcc format names the file on every finding.
if ((${#scripts[@]})); then
  if ! shellcheck -x --source-path=SCRIPTDIR --format=gcc "${scripts[@]}" >&2; then
    failed=1
  fi
fi

if ((failed)); then
  echo "tools/check_sources.sh: the files named above need fixing" >&2
fi
exit "$failed"
