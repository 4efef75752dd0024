#!/usr/bin/env bash
# The Debian install tests (debian/tests) as autopkgtest runs them, on the
# built packages, without touching this machine's own packages:
#
#   install_tests.sh DIST VERSION
#
# A throw-away root: a mount namespace of its own, in which / is an overlay
# whose changes go to memory and vanish with the namespace. The .deb of DIST
# is installed there with dpkg, the source package of DIST unpacked, and
# `autopkgtest -B SOURCE -- null` runs its tests against the installed
# package: each must pass. Then /usr/bin/sectorsum is replaced by a stand-in
# that only prints the first prompt, and each must fail.
set -uo pipefail

# Run again as root of a new mount namespace (a user namespace's where we
# are not root), in the directory TOP: builds the overlay there, installs
# the package and runs both rounds.
if [[ ${1:-} == --in-namespace ]]; then
  set -e
  top="$2" dist="$3" deb="$4" dsc="$5"
  mount --make-rprivate /
  mount -t tmpfs tmpfs "$top"
  mkdir "$top/upper" "$top/work" "$top/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
  root="$top/root"
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs tmpfs "$root/tmp"
  mount -t tmpfs tmpfs "$root/run"
  mkdir "$root/tmp/packages"
  cp "$dist"/* "$root/tmp/packages/"
  chroot "$root" /bin/bash -s "$(basename "$deb")" "$(basename "$dsc")" <<'INSIDE'
set -uo pipefail
cd /tmp/packages
export DEBIAN_FRONTEND=noninteractive
dpkg -i "$1" >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log >&2; exit 1; }
dpkg-source --no-check -x "$2" /tmp/source >/dev/null || exit 1
[[ $(command -v sectorsum) == /usr/bin/sectorsum ]] || { echo "FAIL: not installed" >&2; exit 1; }
status=0
echo "== the installed package"
autopkgtest -q -B /tmp/source -- null >/tmp/installed.log 2>&1
installed=$?
grep -E '^[a-z]+ +(PASS|FAIL|SKIP)' /tmp/installed.log
if ((installed != 0)); then
  cat /tmp/installed.log >&2
  echo "FAIL: autopkgtest failed ($installed) on the installed package" >&2
  status=1
fi
# The stand-in asks for the order and goes.
printf '#!/bin/sh\nprintf "Vvedite koli4estvo strok i stolbcov - "\nread -r order\n' \
  >/usr/bin/sectorsum
echo "== a stand-in that only prints the first prompt"
autopkgtest -q -B /tmp/source -- null >/tmp/stand-in.log 2>&1
stand_in=$?
summary="$(grep -E '^[a-z]+ +(PASS|FAIL|SKIP)' /tmp/stand-in.log)"
echo "$summary"
for test in dialogue report host; do
  grep -qE "^$test +FAIL" <<<"$summary" || {
    echo "FAIL: $test did not fail on the stand-in" >&2
    status=1
  }
done
((stand_in == 4)) || { echo "FAIL: autopkgtest gave $stand_in on the stand-in, not 4" >&2; status=1; }
exit $status
INSIDE
  exit
fi

dist="$(realpath "$1")" version="$2"
arch="$(dpkg --print-architecture)"
deb="$dist/sectorsum_${version}_$arch.deb"
dsc="$dist/sectorsum_$version.dsc"
for file in "$deb" "$dsc"; do
  [[ -f $file ]] || {
    echo "FAIL: no $file" >&2
    exit 1
  }
done
command -v autopkgtest >/dev/null || {
  echo "FAIL: autopkgtest is not installed (tools/ensure_packages.sh lists it)" >&2
  exit 1
}

namespace=(unshare --mount --fork)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --map-root-user --mount --fork)
top="$(mktemp -d)"
"${namespace[@]}" bash "${BASH_SOURCE[0]}" --in-namespace "$top" "$dist" "$deb" "$dsc"
status=$?
rmdir "$top"
((status == 0)) && echo "the install tests pass on the package and fail on the stand-in"
exit $status
