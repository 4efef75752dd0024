#!/usr/bin/env bash
# Builds the packages of one commit twice, from two clones in two different
# directories, one after the other and with another time zone and umask for
# the second, and compares the two .deb and the two zip files byte for byte.
#
#   tools/check_reproducible.sh [COMMIT]    (default: HEAD)
#
# Prints each file's SHA-256 from both builds; fails when any pair differs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
commit="$(git -C "$here" rev-parse "${1:-HEAD}")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A clone of the commit in `dir`, and its packages in `dir`-dist.
build_in() {
  local dir="$1"
  git clone -q --no-checkout "$here" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  "$dir/tools/package.sh" --out "$dir-dist" >"$dir.log" 2>&1 || {
    tail -n 40 "$dir.log" >&2
    echo "tools/check_reproducible.sh: the build in $dir failed" >&2
    exit 1
  }
}

build_in "$scratch/first"
(
  umask 0002
  TZ=Pacific/Kiritimati build_in "$scratch/second/elsewhere"
)

status=0
for first in "$scratch"/first-dist/*; do
  name="$(basename "$first")"
  second="$scratch/second/elsewhere-dist/$name"
  printf '%s\n  %s\n  %s\n' "$name" "$(sha256sum <"$first" | cut -d' ' -f1)" \
    "$(sha256sum <"$second" | cut -d' ' -f1)"
  if ! cmp -s "$first" "$second"; then
    echo "  differ" >&2
    status=1
  fi
done
((status == 0)) && echo "the packages of ${commit:0:12} are the same from both builds"
exit "$status"
