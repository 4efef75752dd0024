#!/usr/bin/env bash
# The source check of ./check (tools/check_sources.sh) on a small tree of its
# own: a misformatted C++ file, scripts shellcheck faults (one named *.sh, one
# known only by its shebang) and clean ones. The check fails and names
# exactly the faulty files; the clean tree passes silently.
# The scripts written here hold their "$" as written.
# shellcheck disable=SC2016
set -uo pipefail
# shellcheck source=tests/setup/script_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"

tree="$scratch/tree"
mkdir -p "$tree/src" "$tree/tools" "$tree/build"
cp "$source_root/.clang-format" "$tree/"
printf 'int clean(int* p) {\n  return *p;\n}\n' >"$tree/src/clean.cpp"
printf '#!/bin/sh\necho "clean"\n' >"$tree/tools/clean"
printf '#!/usr/bin/env bash\nset -eu\nprintf "%%s\\n" "$1"\n' >"$tree/tools/clean.sh"
# A build tree's files are not ours.
printf 'int   built ;\n' >"$tree/build/generated.cpp"

# Runs the check on the tree: its status in `status`, what it said in `out`.
run_check() {
  out="$("$source_root/tools/check_sources.sh" "$tree" 2>&1)"
  status=$?
}

case_name=clean_tree
run_check
[[ $status -eq 0 ]] || fail "failed ($status): $out"
[[ -z $out ]] || fail "printed: $out"

case_name=faulty_tree
printf 'int   misformatted(int *p){return *p;}\n' >"$tree/src/misformatted.cpp"
printf '#!/bin/bash\nrm -rf $1/\n' >"$tree/tools/unquoted"
printf 'echo $((1+1)) `date`\n' >"$tree/tools/no_shebang.sh"
run_check
[[ $status -ne 0 ]] || fail "passed: $out"
for named in src/misformatted.cpp tools/unquoted tools/no_shebang.sh; do
  grep -q "^$named:" <<<"$out" || fail "$named is not named: $out"
done
for clean in src/clean.cpp tools/clean tools/clean.sh build/generated.cpp; do
  if grep -q "^$clean:" <<<"$out"; then fail "$clean is named: $out"; fi
done

finish_cases
