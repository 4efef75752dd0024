#!/usr/bin/env bash
# The Windows program: its packages, its cross build and a private Wine
# prefix to run it in. Used by ./run and ./check; on its own:
#
#   tools/windows.sh packages         install what is missing (as root or via sudo)
#   tools/windows.sh build [TARGETS]  build build/windows (sectorsum.exe and its tests)
#   tools/windows.sh run [ARGS]       build when needed, start it under Wine here
#   tools/windows.sh host [ARGS]      the same for sectorsum-host.exe, in the same prefix
#   tools/windows.sh prefix DIR       make the Wine prefix DIR if it is missing
#   tools/windows.sh start DIR        start DIR's Wine server, detached from this terminal
#   tools/windows.sh stop DIR         end DIR's Wine server and every process in it
#
# A prefix is never the user's own ~/.wine: every Wine command here names its
# prefix. It is made once (wineboot, about ten seconds) with the null graphics
# driver, so that user32 windows and window messages work without a display,
# and without the debugger dialog, so that a crash ends its process.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/ensure_packages.sh"
source "$here/tools/build_progress.sh"
windows_build="$here/build/windows"
run_prefix="$windows_build/wineprefix"

# The 32-bit program needs Wine's 32-bit part, from Debian's i386 packages.
install_packages() {
  ensure_packages cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine64
  [[ -z $(missing_packages wine32:i386) ]] && return 0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    can_be_root || stop_for_root "cannot add the i386 architecture (not root, no sudo)" \
      "dpkg --add-architecture i386"
    as_root dpkg --add-architecture i386
  fi
  ensure_packages wine32:i386
}

build_program() {
  if [[ ! -f "$windows_build/CMakeCache.txt" ]]; then
    configure_build "$windows_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-i686.cmake"
  fi
  build_targets "$windows_build" "$@"
}

# Wine with the prefix named, no display and no diagnostics of its own.
in_prefix() {
  local prefix="$1"
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all "$@"
}

make_prefix() {
  local prefix="$1"
  [[ -f "$prefix/.sectorsum-ready" ]] && return 0
  echo "making the Wine prefix ${prefix#"$here"/} (once, about ten seconds)" >&2
  mkdir -p "$prefix"
  # Without Mono and Gecko wineboot offers no downloads.
  in_prefix "$prefix" env WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
  in_prefix "$prefix" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
    </dev/null >/dev/null 2>&1
  in_prefix "$prefix" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f </dev/null >/dev/null 2>&1
  # The registry is written when the server ends.
  in_prefix "$prefix" wineserver -w
  grep -q '"Graphics"="null"' "$prefix/user.reg"
  touch "$prefix/.sectorsum-ready"
}

# The server and Wine's own helper processes keep the descriptors of the
# program that started them: started by a program under test they would hold
# its terminal open after it ends. Started here, they hold nothing.
start_server() {
  local prefix="$1"
  # A server that runs already is refused, and kept.
  in_prefix "$prefix" wineserver -p </dev/null >/dev/null 2>&1 || true
  in_prefix "$prefix" wineboot </dev/null >/dev/null 2>&1
}

stop_server() {
  local prefix="$1"
  in_prefix "$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
}

# Builds the program `name` when needed and becomes it, under Wine in this
# terminal; the program and its host share the prefix, so that the host's
# window gets the program's offers.
start_program() {
  local name="$1"
  shift
  install_packages
  build_program "$name"
  make_prefix "$run_prefix"
  exec env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$run_prefix" WINEDEBUG=-all \
    wine "$windows_build/$name.exe" "$@"
}

case "${1:-}" in
  packages) install_packages ;;
  build)
    shift
    install_packages
    build_program "$@"
    ;;
  run)
    shift
    start_program sectorsum "$@"
    ;;
  host)
    shift
    start_program sectorsum-host "$@"
    ;;
  prefix | start | stop)
    [[ -n ${2:-} ]] || {
      echo "tools/windows.sh $1: which prefix? (a directory)" >&2
      exit 2
    }
    # Wine takes only an absolute prefix: a relative one is taken from here.
    prefix="$(realpath -m -- "$2")"
    case "$1" in
      prefix) make_prefix "$prefix" ;;
      start) start_server "$prefix" ;;
      stop) stop_server "$prefix" ;;
    esac
    ;;
  *)
    sed -n '2,11p' "$0" >&2
    exit 2
    ;;
esac
