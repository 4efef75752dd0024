#!/usr/bin/env bash
# The package set-up of ./run and ./check (tools/ensure_packages.sh) against
# fake dpkg-query, id, apt-get and sudo: what it installs, how, and that
# without root and sudo it stops before anything is built, naming the
# command. Nothing real is installed; the commands run are logged.
set -uo pipefail
# shellcheck source=tests/setup/script_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_test_common.sh"

# A directory of the few real commands the scripts use, so that no real sudo,
# apt-get or dpkg-query can be found.
real="$scratch/real"
mkdir -p "$real"
for tool in bash grep basename dirname env cat nproc sed tr; do
  ln -s "$(command -v "$tool")" "$real/$tool"
done

# Writes the fakes for one case: `installed` are the packages dpkg knows,
# each NAME (this machine's architecture, amd64), NAME:ARCH (another's) or
# NAME=STATE (a state other than installed); `uid` the user, `sudo` yes or
# no, `apt` ok, fail, or busy (it waits for a held lock first).
make_fakes() {
  local installed="$1" uid="$2" sudo="$3" apt="$4"
  fake="$scratch/fake-$case_name"
  log="$scratch/log-$case_name"
  rm -rf "$fake" && mkdir -p "$fake" && : >"$log"
  # As dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' answers: a
  # line for each package of that name it knows, an error for the others.
  cat >"$fake/dpkg-query" <<FAKE
#!/bin/bash
status=0
for asked in "\$@"; do
  [[ \$asked == -* ]] && continue
  found=0
  for known in $installed; do
    name="\${known%%[:=]*}" arch=amd64 state=installed
    [[ \$known == *:* ]] && arch="\${known#*:}"
    [[ \$known == *=* ]] && state="\${known#*=}"
    [[ \$name == "\${asked%%:*}" ]] || continue
    [[ \$asked == *:* && \${asked#*:} != "\$arch" ]] && continue
    echo "\$name:\$arch install ok \$state"
    found=1
  done
  ((found)) || { echo "dpkg-query: no packages found matching \$asked" >&2; status=1; }
done
exit \$status
FAKE
  printf '#!/bin/bash\necho amd64\n' >"$fake/dpkg"
  printf '#!/bin/bash\necho %s\n' "$uid" >"$fake/id"
  cat >"$fake/apt-get" <<FAKE
#!/bin/bash
echo "apt-get \$*" >>"$log"
if [[ $apt == busy ]]; then
  for _ in 1 2 3; do
    echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 (unattended-upgr)..."
  done
fi
echo "Reading package lists..."
exit $([[ $apt == fail ]] && echo 100 || echo 0)
FAKE
  if [[ $sudo == yes ]]; then
    printf '#!/bin/bash\necho -n "sudo " >>%q\nexec "$@"\n' "$log" >"$fake/sudo"
  fi
  chmod +x "$fake"/*
}

# Sources the set-up in a script named ./run and asks for `wanted`.
ensure() {
  local wanted="$1"
  PATH="$fake:$real" bash -c 'set -euo pipefail; source "$1"; ensure_packages $2; echo "built"' ./run \
    "$source_root/tools/ensure_packages.sh" "$wanted" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out="$(cat "$scratch/out")"
  err="$(cat "$scratch/err")"
  commands="$(cat "$log")"
}

expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$3], got [$2]"
}

case_name=root_nothing_missing
make_fakes "cmake g++" 0 no ok
ensure "cmake g++"
expect_eq status "$status" 0
expect_eq output "$out$err" built
expect_eq commands "$commands" ""

case_name=root_installs_only_the_missing
make_fakes "cmake" 0 no ok
ensure "cmake g++ libdw-dev"
expect_eq status "$status" 0
expect_eq commands "$commands" $'apt-get -o DPkg::Lock::Timeout=600 update\napt-get -o DPkg::Lock::Timeout=600 install -y g++ libdw-dev'
expect_eq stderr "$err" "installing: g++ libdw-dev"
expect_eq stdout "$out" built

case_name=user_with_sudo
make_fakes "" 1000 yes ok
ensure "make"
expect_eq status "$status" 0
expect_eq commands "$commands" $'sudo apt-get -o DPkg::Lock::Timeout=600 update\nsudo apt-get -o DPkg::Lock::Timeout=600 install -y make'

case_name=user_without_sudo
make_fakes "cmake" 1000 no ok
ensure "cmake g++ libelf-dev"
expect_eq status "$status" 1
expect_eq stdout "$out" ""
expect_eq commands "$commands" ""
expect_eq message "$err" "./run: cannot install g++ libelf-dev (not root, no sudo).
As root, run this, then ./run again:
    apt-get install -y g++ libelf-dev"

case_name=install_fails
make_fakes "" 1000 yes fail
ensure "g++"
expect_eq status "$status" 1
expect_eq stdout "$out" ""
expect_eq message "$err" "installing: g++
./run: installing g++ failed.
As root, run this, then ./run again:
    apt-get install -y g++"

# Another architecture's package is not this machine's: a libdw-dev:arm64
# that multiarch brought leaves the native libdw-dev to install.
case_name=foreign_architecture_is_missing
make_fakes "cmake libdw-dev:arm64 wine32:i386" 0 no ok
ensure "cmake libdw-dev wine32:i386"
expect_eq status "$status" 0
expect_eq stderr "$err" "installing: libdw-dev"
expect_eq install "$(tail -n 1 <<<"$commands")" "apt-get -o DPkg::Lock::Timeout=600 install -y libdw-dev"

# A package whose triggers have not run yet is installed; one half-installed
# is not.
case_name=triggers_pending_is_installed
make_fakes "cmake=triggers-pending g++=triggers-awaited libdw-dev=half-installed" 0 no ok
ensure "cmake g++ libdw-dev"
expect_eq stderr "$err" "installing: libdw-dev"
expect_eq status "$status" 0

# apt waits for the lock another program holds, and the user is told once.
case_name=held_lock_is_waited_for
make_fakes "" 0 no busy
ensure "cmake"
expect_eq status "$status" 0
expect_eq stdout "$out" built
expect_eq stderr "$err" "installing: cmake
./run: another program is using apt (process 42 (unattended-upgr)); waiting for it, at most 10 minutes"
expect_eq commands "$commands" $'apt-get -o DPkg::Lock::Timeout=600 update\napt-get -o DPkg::Lock::Timeout=600 install -y cmake'

# ./run itself stops before it builds anything: no build directory appears.
case_name=run_stops_before_building
make_fakes "" 1000 no ok
copy="$scratch/tree"
mkdir -p "$copy/tools"
cp "$source_root/run" "$copy/"
cp "$source_root/tools/ensure_packages.sh" "$source_root/tools/build_progress.sh" "$copy/tools/"
PATH="$fake:$real" "$copy/run" >"$scratch/out" 2>"$scratch/err"
expect_eq status "$?" 1
expect_eq first-line "$(head -n 1 "$scratch/err")" \
  "./run: cannot install cmake ninja-build g++ libdw-dev libelf-dev (not root, no sudo)."
[[ ! -e "$copy/build" ]] || fail "a build directory was made"

finish_cases
