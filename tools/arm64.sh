#!/usr/bin/env bash
# The AArch64 Linux program: its packages, its build and a run of it. Used by
# ./run and ./check; on its own:
#
#   tools/arm64.sh packages         install what is missing (as root or via sudo)
#   tools/arm64.sh build [TARGETS]  build build/arm64 (the program and its tests)
#   tools/arm64.sh run [ARGS]       build when needed, start it here
#   tools/arm64.sh test [ARGS]      build it with its tests and run them (ctest ARGS)
#
# On an AArch64 machine the build is the machine's own and the program runs
# as it is. Elsewhere it is a cross build with Debian's cross compiler
# (cmake/aarch64-linux-gnu.cmake), and the program and its tests run under
# qemu-user, without -L: the arm64 C library comes through multiarch, where
# the emulator finds it as an AArch64 kernel would (docs/aarch64.md).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/ensure_packages.sh"
source "$here/tools/build_progress.sh"
arm64_build="$here/build/arm64"

native() {
  [[ "$(uname -m)" == aarch64 ]]
}

# `with_tests`: also what the tests link.
install_packages() {
  local with_tests="${1:-}"
  if native; then
    ensure_packages "${sectorsum_build_packages[@]}"
    [[ -z $with_tests ]] || ensure_packages "${sectorsum_test_packages[@]}"
    return 0
  fi
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    can_be_root || stop_for_root "cannot add the arm64 architecture (not root, no sudo)" \
      "dpkg --add-architecture arm64"
    as_root dpkg --add-architecture arm64
  fi
  ensure_packages "${sectorsum_build_packages[@]}" "${sectorsum_arm64_packages[@]}"
  [[ -z $with_tests ]] || ensure_packages "${sectorsum_test_packages[@]}" \
    "${sectorsum_arm64_test_packages[@]}"
}

build_program() {
  if [[ ! -f "$arm64_build/CMakeCache.txt" ]]; then
    local toolchain=()
    native || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/aarch64-linux-gnu.cmake")
    configure_build "$arm64_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${toolchain[@]}"
  fi
  build_targets "$arm64_build" "$@"
}

start_program() {
  install_packages
  build_program sectorsum
  if native; then
    exec "$arm64_build/sectorsum" "$@"
  fi
  exec qemu-aarch64 "$arm64_build/sectorsum" "$@"
}

case "${1:-}" in
  packages)
    shift
    install_packages "${1:-}"
    ;;
  build)
    shift
    install_packages tests
    build_program "$@"
    ;;
  run)
    shift
    start_program "$@"
    ;;
  test)
    shift
    install_packages tests
    build_program
    run_tests "$arm64_build" "$@"
    ;;
  *)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
