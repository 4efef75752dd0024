#!/usr/bin/env bash
# The tests' output of ./check written to a log, as in CI (not a terminal):
# ctest pads every result line to its longest test name, and run_tests
# (tools/build_progress.sh) keeps the lines short; a failure's status and
# output pass unchanged.
set -uo pipefail
# shellcheck source=tests/setup/script_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"

# A ctest that prints what the real one prints for a suite whose longest
# name is 160 characters long, and fails as the real one does.
fake="$scratch/fake"
mkdir -p "$fake" "$scratch/build"
long="Suite/Case.$(printf 'x%.0s' {1..149})"
dots="$(printf '.%.0s' {1..200})"
param="Values/Case.Does/a_long_value  # GetParam() = a long value$(printf ' and more%.0s' {1..14})"
cat >"$fake/ctest" <<FAKE
#!/bin/bash
echo "      Start   1: short"
echo "  1/4 Test   #1: short ${dots:0:158}   Passed    0.01 sec"
echo "      Start   3: $param"
echo "  3/4 Test   #3: $param ${dots:0:20}   Passed    0.02 sec"
echo "  4/4 Test   #4: failing ${dots:0:156}***Failed    0.03 sec"
echo "  2/4 Test   #2: $long ***Failed    1.20 sec"
echo "output of the failed test"
echo "50% tests passed, 2 tests failed out of 4"
exit 8
FAKE
chmod +x "$fake/ctest"

case_name=log_lines_are_short
PATH="$fake:$PATH" bash -c 'source "$1"; run_tests "$2"' _ "$source_root/tools/build_progress.sh" \
  "$scratch/build" >"$scratch/log" 2>&1
status=$?
[[ $status -ne 0 ]] || fail "the failure was lost"
too_long="$(awk 'length > 199' "$scratch/log")"
[[ -z $too_long ]] || fail "lines of 200 columns or more: $too_long"
grep -qx "  1/4 Test   #1: short ... Passed    0.01 sec" "$scratch/log" || fail "$(cat "$scratch/log")"
grep -qx "      Start   3: Values/Case.Does/a_long_value" "$scratch/log" || fail "$(cat "$scratch/log")"
grep -qx "  3/4 Test   #3: Values/Case.Does/a_long_value ... Passed    0.02 sec" "$scratch/log" ||
  fail "$(cat "$scratch/log")"
grep -qx "  4/4 Test   #4: failing ... \*\*\*Failed    0.03 sec" "$scratch/log" || fail "$(cat "$scratch/log")"
grep -qxF "  2/4 Test   #2: $long ***Failed    1.20 sec" "$scratch/log" || fail "the failure changed"
grep -qx "output of the failed test" "$scratch/log" || fail "the failure's output is gone"

finish_cases
