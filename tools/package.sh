#!/usr/bin/env bash
# Builds the packages of this source tree into dist/ (./run package):
#
#   sectorsum_VERSION.dsc, sectorsum_VERSION.tar.xz
#                                   the Debian source package, with dpkg-buildpackage
#   sectorsum_VERSION_ARCH.deb      the build machine's binary package, from debian/
#   sectorsum_VERSION_arm64.deb     on another machine than AArch64, the same cross
#                                   built for AArch64
#   sectorsum-VERSION-win32.zip     one folder sectorsum-VERSION/ with the Windows
#                                   programs, README.txt and LICENSE.txt
#
#   tools/package.sh [--out DIR] [--work DIR]
#
# The version is the CMake project's. Both are built from a copy of the
# tracked and the new, not ignored files (a fresh clone: its commit), in a
# work directory of their own (default build/package), so that the tree
# itself gets none of a package build's files. Two builds of one commit give
# the same bytes wherever they run and whenever: the time of every file is
# the commit's (SOURCE_DATE_EPOCH), the build names its source tree by a
# fixed path (SECTORSUM_FIXED_SOURCE_PATH), the Windows images carry no link
# time and the zip's entries have fixed times, attributes and order. The
# user's DEB_BUILD_OPTIONS (nostrip, say) hold for the .deb; a parallel= is
# added where they name none.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/ensure_packages.sh"
source "$here/tools/build_progress.sh"

out="$here/dist"
work="$here/build/package"
while (($#)); do
  case "$1" in
    --out | --work)
      [[ -n ${2:-} ]] || {
        echo "tools/package.sh: $1 needs a directory" >&2
        exit 2
      }
      # Relative to where the script was started: the builds run elsewhere.
      if [[ $1 == --out ]]; then out="$(realpath -m -- "$2")"; else work="$(realpath -m -- "$2")"; fi
      ;;
    *)
      sed -n '2,12p' "$0" >&2
      exit 2
      ;;
  esac
  shift 2
done

version="$(sed -n 's/^project(sectorsum VERSION \([0-9.]*\) .*/\1/p' "$here/CMakeLists.txt")"
[[ -n $version ]] || {
  echo "tools/package.sh: no version in CMakeLists.txt's project()" >&2
  exit 1
}

ensure_packages "${sectorsum_build_packages[@]}" "${sectorsum_package_packages[@]}"
# A new version needs its changelog entry, or the .deb would carry another.
changelog_version="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)"
if [[ $changelog_version != "$version" ]]; then
  echo "tools/package.sh: debian/changelog is at $changelog_version, CMakeLists.txt at $version:" \
    "add an entry for $version at its top" >&2
  exit 1
fi
"$here/tools/windows.sh" packages

# The time of the commit; outside a clone, the changelog's.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct)"
  else
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Timestamp)"
  fi
fi
export SOURCE_DATE_EPOCH

# The copy the packages are built from: the directory's name is the one
# dpkg-buildpackage expects, and its place is mapped out of the binaries. Its
# files get the commit's time and the modes of a clean checkout, as the
# source package carries them.
source_copy="$work/sectorsum-$version"
rm -rf "$work"
mkdir -p "$source_copy" "$out"
(
  cd "$here"
  git ls-files -z --cached --others --exclude-standard --deduplicate |
    while IFS= read -r -d '' file; do
      [[ -e $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar --no-same-permissions -xf - -C "$source_copy"
)
chmod -R u+rwX,go+rX,go-w "$source_copy"
find "$source_copy" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The source package and the build machine's .deb. The user's
# DEB_BUILD_OPTIONS are kept; parallel= gives the build as many jobs as
# ./check's unless they say how many.
deb_build_options="${DEB_BUILD_OPTIONS:-}"
[[ " $deb_build_options " == *" parallel="* ]] ||
  deb_build_options="${deb_build_options:+$deb_build_options }parallel=$build_jobs"
arch="$(dpkg --print-architecture)"
deb="sectorsum_${version}_${arch}.deb"
(
  cd "$source_copy"
  run_logged "packaging $deb and the source package" "$work/deb.log" \
    env DEB_BUILD_OPTIONS="$deb_build_options" dpkg-buildpackage -us -uc
)
dsc="sectorsum_${version}.dsc"
# The files the .dsc names (the tarball), with the .dsc itself.
mapfile -t source_files < <(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$work/$dsc")
cp "$work/$dsc" "${source_files[@]/#/$work/}" "$work/$deb" "$out/"

# The AArch64 package, cross built from the same copy with the cross
# compiler (tools/arm64.sh installs it); dpkg-buildpackage cleans the copy
# first. Its tests are the AArch64 suite of ./check. On an AArch64 machine the
# build machine's .deb above is that package.
arm64_debs=()
if [[ $arch != arm64 ]]; then
  arm64_debs=("sectorsum_${version}_arm64.deb")
  "$here/tools/arm64.sh" packages
  (
    cd "$source_copy"
    run_logged "packaging ${arm64_debs[0]}" "$work/deb-arm64.log" \
      env DEB_BUILD_OPTIONS="$deb_build_options nocheck" CC=aarch64-linux-gnu-gcc \
      CXX=aarch64-linux-gnu-g++ dpkg-buildpackage -b -us -uc -aarm64
  )
  cp "$work/${arm64_debs[0]}" "$out/"
fi

# The Windows zip: the cross build installed into a folder whose files get
# the commit's time and fixed modes, then zipped in a fixed order without the
# extra fields (owner, times of their own) that differ between machines. It
# unpacks into one folder, sectorsum-VERSION.
windows_build="$work/windows"
zip_name="sectorsum-$version-win32.zip"
(
  build_source_root="$source_copy"
  build_label() { echo "packaging $zip_name"; }
  configure_build "$windows_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSECTORSUM_TESTS=OFF \
    -DSECTORSUM_WERROR=OFF -DSECTORSUM_FIXED_SOURCE_PATH=ON \
    -DCMAKE_TOOLCHAIN_FILE="$source_copy/cmake/mingw-w64-i686.cmake"
  build_targets "$windows_build" sectorsum sectorsum-host
)
zip_folder="sectorsum-$version"
cmake --install "$windows_build" --prefix "$work/win32/$zip_folder" >"$work/install.log"
zip_files=("$zip_folder/" "$zip_folder/sectorsum.exe" "$zip_folder/sectorsum-host.exe"
  "$zip_folder/README.txt" "$zip_folder/LICENSE.txt")
(
  cd "$work/win32"
  chmod 0755 "$zip_folder"
  chmod 0644 "${zip_files[@]:1}"
  touch -d "@$SOURCE_DATE_EPOCH" "${zip_files[@]}"
  rm -f "$out/$zip_name"
  TZ=UTC zip -q -X -9 "$out/$zip_name" "${zip_files[@]}"
)

printf '%s\n' "$out/$dsc" "${source_files[@]/#/$out/}" "$out/$deb" "${arm64_debs[@]/#/$out/}" \
  "$out/$zip_name"
