#!/usr/bin/env bash
# Builds the two packages of this source tree into dist/ (./run package):
#
#   sectorsum_VERSION_amd64.deb     with dpkg-buildpackage, from debian/
#   sectorsum_VERSION_arm64.deb     the same, cross built for AArch64
#   sectorsum-VERSION-win32.zip     the Windows programs and README.txt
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
# time and the zip's entries have fixed times, attributes and order.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/ensure_packages.sh"
source "$here/tools/build_progress.sh"

out="$here/dist"
work="$here/build/package"
while (($#)); do
  case "$1" in
    --out) out="$2" ;;
    --work) work="$2" ;;
    *)
      sed -n '2,8p' "$0" >&2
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
# dpkg-buildpackage expects, and its place is mapped out of the binaries.
source_copy="$work/sectorsum-$version"
rm -rf "$work"
mkdir -p "$source_copy" "$out"
(
  cd "$here"
  git ls-files -z --cached --others --exclude-standard --deduplicate |
    while IFS= read -r -d '' file; do
      [[ -e $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar -xf - -C "$source_copy"
)

# The Debian package. parallel= gives the build as many jobs as ./check's.
(
  cd "$source_copy"
  run_logged "packaging sectorsum_${version}_amd64.deb" "$work/deb.log" \
    env DEB_BUILD_OPTIONS="parallel=$build_jobs" dpkg-buildpackage -b -us -uc
)
cp "$work/sectorsum_${version}_amd64.deb" "$out/"

# The AArch64 package, cross built from the same copy with the cross
# compiler (tools/arm64.sh installs it); dpkg-buildpackage cleans the copy
# first. Its tests are the AArch64 suite of ./check.
"$here/tools/arm64.sh" packages
(
  cd "$source_copy"
  run_logged "packaging sectorsum_${version}_arm64.deb" "$work/deb-arm64.log" \
    env DEB_BUILD_OPTIONS="parallel=$build_jobs nocheck" CC=aarch64-linux-gnu-gcc \
    CXX=aarch64-linux-gnu-g++ dpkg-buildpackage -b -us -uc -aarm64
)
cp "$work/sectorsum_${version}_arm64.deb" "$out/"

# The Windows zip: the cross build installed into a folder whose files get
# the commit's time and fixed modes, then zipped in a fixed order without the
# extra fields (owner, times of their own) that differ between machines.
windows_build="$work/windows"
zip_name="sectorsum-$version-win32.zip"
(
  build_source_root="$source_copy"
  build_label() { echo "packaging $zip_name"; }
  configure_build "$windows_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSECTORSUM_TESTS=OFF \
    -DSECTORSUM_FIXED_SOURCE_PATH=ON -DCMAKE_TOOLCHAIN_FILE="$source_copy/cmake/mingw-w64-i686.cmake"
  build_targets "$windows_build" sectorsum sectorsum-host
)
folder="$work/win32"
cmake --install "$windows_build" --prefix "$folder" >"$work/install.log"
zip_files=(sectorsum.exe sectorsum-host.exe README.txt)
chmod 0644 "${zip_files[@]/#/$folder/}"
touch -d "@$SOURCE_DATE_EPOCH" "${zip_files[@]/#/$folder/}"
rm -f "$out/$zip_name"
(cd "$folder" && TZ=UTC zip -q -X -9 "$out/$zip_name" "${zip_files[@]}")

echo "$out/sectorsum_${version}_amd64.deb"
echo "$out/sectorsum_${version}_arm64.deb"
echo "$out/$zip_name"
