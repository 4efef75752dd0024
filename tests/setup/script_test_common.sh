# shellcheck shell=bash
# Sourced by the tests of the project's scripts: the source tree, a scratch
# directory removed at exit, and the failure count that finish_cases turns
# into the exit status. Each case sets case_name before it checks anything.
#
#   source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"
#   case_name=some_case; [[ ... ]] || fail "what went wrong"
#   finish_cases

# shellcheck disable=SC2034  # used by the scripts that source this file
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
case_name=""

fail() {
  echo "FAIL: $case_name: $*" >&2
  failures=$((failures + 1))
}

finish_cases() {
  if ((failures)); then
    echo "$failures failed" >&2
    exit 1
  fi
  echo "all cases passed"
}
