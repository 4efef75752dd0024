#!/usr/bin/env bash
# tools/package.sh as a user runs it from another directory, with --out and
# --work relative to it and DEB_BUILD_OPTIONS of the user's own:
#
#   relative_nostrip_test.sh SOURCE_DIR VERSION
#
# The packages land where the relative paths name, and nostrip is kept: the
# .deb's programs keep their DWARF.
set -uo pipefail
source_dir="$1" version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$scratch/cwd"
if ! (cd "$scratch/cwd" && DEB_BUILD_OPTIONS="nostrip noautodbgsym" \
  "$source_dir/tools/package.sh" --out out --work ../work >"$scratch/log" 2>&1); then
  tail -n 40 "$scratch/log" >&2
  fail "tools/package.sh with relative paths failed"
fi
deb="$scratch/cwd/out/sectorsum_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || fail "no $deb"
[[ -f $scratch/cwd/out/sectorsum-$version-win32.zip ]] || fail "no zip in out/"
[[ -d $scratch/work/sectorsum-$version ]] || fail "the work directory is not ../work"
if [[ -f $deb ]]; then
  dpkg-deb -x "$deb" "$scratch/deb"
  for program in sectorsum sectorsum-host; do
    # Read whole first: grep -q ending the pipe early would fail it (pipefail).
    sections="$(readelf -S -W "$scratch/deb/usr/bin/$program")"
    grep -q ' \.debug_info ' <<<"$sections" ||
      fail "DEB_BUILD_OPTIONS=nostrip was dropped: $program has no DWARF"
  done
fi
((failures == 0)) && echo "relative --out and --work, and the user's nostrip, hold"
exit $((failures > 0))
