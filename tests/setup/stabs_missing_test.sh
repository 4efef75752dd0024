#!/usr/bin/env bash
# A build on a machine without libdw and libelf (their headers and libraries
# out of reach of CMake's searches) cannot make the back-trace's names:
# configure_build (tools/build_progress.sh) says so once, as a warning that
# names the packages to install; a build that has them says nothing.
set -uo pipefail
# shellcheck source=tests/setup/script_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"
multiarch="$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)"

configure() {
  local dir="$1"
  shift
  bash -c 'source "$1"; shift; configure_build "$@"' _ "$source_root/tools/build_progress.sh" \
    "$dir" -DSECTORSUM_TESTS=OFF "$@" 2>"$scratch/err" >/dev/null
  status=$?
  err="$(cat "$scratch/err")"
}

case_name=without_libdw
configure "$scratch/without" "-DCMAKE_IGNORE_PATH=/usr/include;/usr/lib/$multiarch;/usr/lib"
[[ $status -eq 0 ]] || fail "configure failed ($status): $err"
[[ $(grep -c . <<<"$err") -eq 1 ]] || fail "not one line: $err"
[[ $err == "WARNING: "*"stabs: not added"*"install libdw-dev libelf-dev"*"plain addresses" ]] ||
  fail "says: $err"

case_name=with_libdw
configure "$scratch/with"
[[ $status -eq 0 ]] || fail "configure failed ($status): $err"
[[ -z $err ]] || fail "says: $err"

finish_cases
