#!/usr/bin/env bash
# tools/windows.sh with a relative prefix, as a user types it: the prefix is
# made where the path names, relative to the current directory, and its
# server starts and stops there; without a path it says what it needs.
set -uo pipefail
# shellcheck source=tests/setup/script_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"
tool="$source_root/tools/windows.sh"
mkdir -p "$scratch/cwd"
cd "$scratch/cwd" || exit 1

case_name=relative_prefix
out="$("$tool" prefix wine/prefix 2>&1)"
status=$?
[[ $status -eq 0 ]] || fail "exit $status: $out"
grep -q '"Graphics"="null"' wine/prefix/user.reg 2>/dev/null || fail "no prefix in wine/prefix: $out"
[[ -f wine/prefix/.sectorsum-ready ]] || fail "the prefix is not marked ready"
"$tool" start wine/prefix || fail "the server did not start"
"$tool" stop wine/prefix || fail "the server did not stop"

case_name=no_prefix_named
out="$("$tool" prefix 2>&1)"
status=$?
[[ $status -eq 2 ]] || fail "exit $status"
[[ $out == *"which prefix?"* ]] || fail "says: $out"

finish_cases
