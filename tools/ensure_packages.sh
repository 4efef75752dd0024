# shellcheck shell=bash
# Sourced by ./run and ./check: installs the Debian packages a script needs,
# only the ones missing, as root or through sudo. Where neither is possible it
# stops the script before anything is built, with one message that gives the
# command to run as root.
#
#   source tools/ensure_packages.sh
#   ensure_packages "${sectorsum_build_packages[@]}"

# What building the program and its host takes, with the names in the
# run-time error report (libdw and libelf let the build write the debug
# records the report reads).
# shellcheck disable=SC2034  # used by the scripts that source this file
sectorsum_build_packages=(cmake ninja-build g++ libdw-dev libelf-dev)

# What the tests take on top of that, with the checkers of the sources'
# format and of the shell scripts.
# shellcheck disable=SC2034
sectorsum_test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libvterm-dev locales
  clang-format shellcheck strace python3)

# What the AArch64 program takes on a build machine of another processor
# (tools/arm64.sh): the cross compiler and qemu-user, and the arm64 C library
# through multiarch, where the emulator finds it as an AArch64 kernel would;
# for its tests the arm64 libraries they link.
# shellcheck disable=SC2034
sectorsum_arm64_packages=(g++-aarch64-linux-gnu qemu-user libc6:arm64)
# shellcheck disable=SC2034
sectorsum_arm64_test_packages=(libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libvterm-dev:arm64)

# What building the packages takes (tools/package.sh) and checking them:
# lintian, man for the manual pages, autopkgtest for the install tests.
# shellcheck disable=SC2034
sectorsum_package_packages=(debhelper dpkg-dev lintian zip unzip man-db groff-base autopkgtest)

# The name of the calling script, for its messages.
ensure_packages_caller="./$(basename "$0")"

# Runs a command as root: directly when we are root, through sudo where it
# exists. Returns 127 without running anything when neither is possible.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    return 127
  fi
}

# Whether as_root can run anything at all.
can_be_root() {
  [[ $(id -u) -eq 0 ]] || command -v sudo >/dev/null 2>&1
}

# Stops the calling script with one message: what went wrong, and the
# command that does the step when run as root.
stop_for_root() {
  local what="$1" command="$2"
  printf '%s: %s.\nAs root, run this, then %s again:\n    %s\n' \
    "$ensure_packages_caller" "$what" "$ensure_packages_caller" "$command" >&2
  exit 1
}

# The packages among the arguments that dpkg does not list as installed for
# this machine's own architecture (or the one a name asks for, as in
# wine32:i386): a foreign libdw-dev:arm64 does not stand in for libdw-dev. A
# package whose triggers are still to run is installed. One query for all of
# them; it fails when any is unknown, which is no error here.
missing_packages() {
  local native installed p
  native="$(dpkg --print-architecture)"
  installed=" $({ dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' "$@" 2>/dev/null || true; } |
    sed -n -E 's/ (install|hold) ok (installed|triggers-pending|triggers-awaited)$//p' |
    sed "s/:all\$/:$native/" | tr '\n' ' ')"
  for p in "$@"; do
    [[ $p == *:* ]] || p="$p:$native"
    [[ $installed == *" $p "* ]] || echo "${p%":$native"}"
  done
}

# How long apt waits for another package manager (unattended upgrades at
# boot, say) to let go of dpkg's lock.
ensure_packages_lock_wait=600

# Runs apt-get as root with its own output dropped, waiting for a held dpkg
# lock; the first time apt says it waits, one line tells the user why nothing
# seems to happen. The reading loop runs in this shell (lastpipe), so that
# the next apt-get knows it was said.
ensure_packages_said_wait=0
apt_get_waiting() {
  local line status lastpipe_was=0
  shopt -q lastpipe && lastpipe_was=1
  shopt -s lastpipe
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$ensure_packages_lock_wait" \
    "$@" | while IFS= read -r line; do
    if ((!ensure_packages_said_wait)) && [[ $line == "Waiting for cache lock"* ]]; then
      line="${line#*It is held by }"
      echo "$ensure_packages_caller: another program is using apt (${line%...});" \
        "waiting for it, at most $((ensure_packages_lock_wait / 60)) minutes" >&2
      ensure_packages_said_wait=1
    fi
  done
  status="${PIPESTATUS[0]}"
  ((lastpipe_was)) || shopt -u lastpipe
  return "$status"
}

# Installs whichever of the given packages are missing, naming them first.
# A failed update of the package lists leaves the lists there are.
ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  local command="apt-get install -y ${missing[*]}"
  can_be_root || stop_for_root "cannot install ${missing[*]} (not root, no sudo)" "$command"
  echo "installing: ${missing[*]}" >&2
  apt_get_waiting update || true
  apt_get_waiting install -y "${missing[@]}" || stop_for_root "installing ${missing[*]} failed" "$command"
}

# Makes the locale `name` (such as de_DE.UTF-8) available, if it is not.
ensure_locale() {
  local name="$1"
  # locale -a writes de_DE.utf8 for de_DE.UTF-8.
  local plain="${name,,}"
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qxF "${plain//-/}" && return 0
  local command="echo '$name UTF-8' >> /etc/locale.gen && locale-gen"
  can_be_root || stop_for_root "cannot make the locale $name (not root, no sudo)" "$command"
  echo "making the locale $name" >&2
  if ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$name UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null || stop_for_root "making the locale $name failed" "$command"
}
