#!/usr/bin/env bash
# The built packages' contents, without installing them:
#
#   package_contents_test.sh DIST VERSION SOURCE_DIR BUILT_IN
#
# DIST holds the source package, the .deb and the zip of VERSION (the CMake project's), built from
# SOURCE_DIR in the work directory BUILT_IN, whose path no packaged file may
# name. Every check runs; each failure is named, and any fails the test.
set -uo pipefail
dist="$1" version="$2" source_dir="$3" built_in="$4"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Compares two texts, showing both when they differ.
same() {
  local what="$1" expected="$2" actual="$3"
  [[ $expected == "$actual" ]] ||
    fail "$what"$'\n'"expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$actual"
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The file names carry the version; there is one of each, and the source
# package's .dsc names its tarball. The arm64 .deb is cross built beside the
# build machine's, unless that is the arm64 one.
arch="$(dpkg --print-architecture)"
arm64_listed=""
[[ $arch == arm64 ]] || arm64_listed=$'\n'"sectorsum_${version}_arm64.deb"
same "the files in $dist" "sectorsum-$version-win32.zip
sectorsum_$version.dsc
sectorsum_$version.tar.xz
sectorsum_${version}_$arch.deb$arm64_listed" "$(cd "$dist" && LC_ALL=C ls)"
deb="$dist/sectorsum_${version}_$arch.deb"
zip="$dist/sectorsum-$version-win32.zip"
dsc="$dist/sectorsum_$version.dsc"
grep -q " sectorsum_$version.tar.xz\$" "$dsc" || fail "the .dsc names no sectorsum_$version.tar.xz"

same "the .deb's files" "./
./usr/
./usr/bin/
./usr/bin/sectorsum
./usr/bin/sectorsum-host
./usr/share/
./usr/share/doc/
./usr/share/doc/sectorsum/
./usr/share/doc/sectorsum/changelog.gz
./usr/share/doc/sectorsum/copyright
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/sectorsum
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/sectorsum-host.1.gz
./usr/share/man/man1/sectorsum.1.gz" "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sort)"
same "the zip's files, in order" "sectorsum-$version/
sectorsum-$version/sectorsum.exe
sectorsum-$version/sectorsum-host.exe
sectorsum-$version/README.txt
sectorsum-$version/LICENSE.txt" "$(unzip -Z1 "$zip")"

# The source package unpacks into the tree it was made from: the tracked
# files, the licence and the install tests among them.
dpkg-source --no-check -x "$dsc" "$scratch/source" >/dev/null || fail "dpkg-source -x failed"
for file in LICENSE debian/tests/control debian/copyright CMakeLists.txt; do
  cmp -s "$source_dir/$file" "$scratch/source/$file" || fail "the source package's $file differs"
done
same "the package's Multi-Arch" "foreign" "$(dpkg-deb -f "$deb" Multi-Arch)"

# One version everywhere: the project's, the changelog's, the package's and
# what the packaged host says.
same "the changelog's version" "$version" \
  "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)"
same "the package's version" "$version" "$(dpkg-deb -f "$deb" Version)"
dpkg-deb -x "$deb" "$scratch/deb"
same "sectorsum-host --version" "sectorsum-host $version" \
  "$("$scratch/deb/usr/bin/sectorsum-host" --version)"

# Depends comes from the binaries' libraries, with the versions they need.
depends="$(dpkg-deb -f "$deb" Depends)"
[[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends is not dpkg-shlibdeps': $depends"

# The program keeps the tables its report reads; its DWARF is gone.
sections="$(readelf -S -W "$scratch/deb/usr/bin/sectorsum")"
for section in .stab .stabstr; do
  grep -q " $section " <<<"$sections" || fail "/usr/bin/sectorsum has no $section"
done
grep -q ' .debug_info ' <<<"$sections" && fail "/usr/bin/sectorsum still has its DWARF"
# Both bind every symbol at start-up (bindnow), so relro covers the GOT.
for program in sectorsum sectorsum-host; do
  # Read whole first: grep -q ending the pipe early would fail it (pipefail).
  dynamic="$(readelf -d "$scratch/deb/usr/bin/$program")"
  grep -qE 'FLAGS(_1)?.* (BIND_NOW|NOW)' <<<"$dynamic" ||
    fail "/usr/bin/$program is not linked with -z now"
done

unzip -q "$zip" -d "$scratch/zip"
windows="$scratch/zip/sectorsum-$version"
# README.txt and LICENSE.txt are for Windows: every line ends in CR LF.
for text in README.txt LICENSE.txt; do
  if grep -q $'[^\r]$' "$windows/$text" || grep -q '^$' "$windows/$text"; then
    fail "$text has a line without CR LF"
  fi
done
same "LICENSE.txt" "$(cat "$source_dir/LICENSE")" "$(tr -d '\r' <"$windows/LICENSE.txt")"
grep -qx "Copyright (c) 2026-2027 the sectorsum authors" "$source_dir/LICENSE" ||
  fail "LICENSE names no copyright holder"
grep -q "^License: Expat$" "$scratch/deb/usr/share/doc/sectorsum/copyright" ||
  fail "the .deb's copyright names no Expat licence"

# What Windows shows in each program's Properties, and the manifest that has
# it run as the user who starts it.
for program in sectorsum sectorsum-host; do
  resources="$(python3 "$(dirname "$0")/pe_resources.py" "$windows/$program.exe")"
  for field in "ProductName=sectorsum" "FileVersion=$version" "ProductVersion=$version" \
    "FileVersion#=$version.0" "OriginalFilename=$program.exe" \
    "LegalCopyright=Copyright (c) 2026-2027 the sectorsum authors; MIT License"; do
    grep -qxF "$field" <<<"$resources" || fail "$program.exe has no $field: $resources"
  done
  grep -q "^FileDescription=..." <<<"$resources" || fail "$program.exe has no description"
  # The header's time is the commit's (docs/packaging.md).
  if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    grep -qx "TimeDateStamp=$(git -C "$source_dir" log -1 --format=%ct)" <<<"$resources" ||
      fail "$program.exe's time stamp is not the commit's: $(grep TimeDateStamp <<<"$resources")"
  fi
  grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$resources" ||
    fail "$program.exe's manifest does not ask for asInvoker"
  # Windows 10 and 11's identifier.
  grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' <<<"$resources" ||
    fail "$program.exe's manifest names no supported Windows"
done
# The program keeps the tables its report reads; neither keeps its DWARF.
for program in sectorsum sectorsum-host; do
  sections="$(objdump -h "$windows/$program.exe")"
  grep -q ' \.debug_' <<<"$sections" && fail "$program.exe still has its DWARF"
done
for section in .stab .stabstr; do
  grep -q " $section " <<<"$(objdump -h "$windows/sectorsum.exe")" ||
    fail "sectorsum.exe has no $section"
done
# What a Windows user needs: starting it, the keys, the exit codes, the host.
for heading in "Starting it" "Keys" "Run-time errors and exit codes" \
  "The final screen: sectorsum-host.exe" "sectorsum for Windows, version $version"; do
  grep -q "^$heading"$'\r$' "$windows/README.txt" || fail "README.txt has no \"$heading\""
done

# Nothing names the directory the packages were built in.
named="$(grep -rlF "$built_in" "$scratch/deb" "$scratch/zip")"
[[ -z $named ]] || fail "files that name the build directory $built_in: $named"

# The manual pages format without a warning and say what they are.
for page in sectorsum sectorsum-host; do
  file="$scratch/deb/usr/share/man/man1/$page.1.gz"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$scratch/warnings")"
  [[ -s $scratch/warnings ]] && fail "man $page warns: $(cat "$scratch/warnings")"
  grep -q "^NAME" <<<"$text" || fail "man $page has no NAME section"
  grep -q "^ *$page - " <<<"$text" || fail "man $page does not name $page"
done
man_text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$scratch/deb/usr/share/man/man1/sectorsum.1.gz")"
for section in KEYS "EXIT STATUS" "THE FINAL SCREEN" ENVIRONMENT; do
  grep -q "^$section\$" <<<"$man_text" || fail "man sectorsum has no $section section"
done
for code in 0 100 106 201 202 205 216 217; do
  grep -q "^ *$code " <<<"$man_text" || fail "man sectorsum lists no exit code $code"
done
for variable in XDG_RUNTIME_DIR LC_ALL LC_NUMERIC LANG; do
  grep -q "$variable" <<<"$man_text" || fail "man sectorsum names no $variable"
done

# lintian: no error and no warning but those overridden with their reasons
# (debian/sectorsum.lintian-overrides).
lintian_out="$(lintian --pedantic "$dsc" "$deb" 2>&1 | grep -v '^running with root privileges')"
grep -qE '^[EW]: ' <<<"$lintian_out" && fail "lintian: $lintian_out"

# The AArch64 package: the same files, its programs AArch64 ones, and the
# program keeps its tables as the amd64 one does.
arm64_deb="$dist/sectorsum_${version}_arm64.deb"
same "the arm64 .deb's files" "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sort)" \
  "$(dpkg-deb --fsys-tarfile "$arm64_deb" | tar -t | sort)"
same "the arm64 package's architecture" arm64 "$(dpkg-deb -f "$arm64_deb" Architecture)"
dpkg-deb -x "$arm64_deb" "$scratch/arm64"
for program in sectorsum sectorsum-host; do
  machine="$(readelf -h "$scratch/arm64/usr/bin/$program" | sed -n 's/^ *Machine: *//p')"
  same "the machine of the arm64 package's $program" AArch64 "$machine"
done
arm64_sections="$(readelf -S -W "$scratch/arm64/usr/bin/sectorsum")"
for section in .stab .stabstr; do
  grep -q " $section " <<<"$arm64_sections" || fail "the arm64 /usr/bin/sectorsum has no $section"
done
grep -q ' .debug_info ' <<<"$arm64_sections" && fail "the arm64 /usr/bin/sectorsum has its DWARF"
named="$(grep -rlF "$built_in" "$scratch/arm64")"
[[ -z $named ]] || fail "files of the arm64 package that name $built_in: $named"
lintian_out="$(lintian --pedantic "$arm64_deb" 2>&1 | grep -v '^running with root privileges')"
grep -qE '^[EW]: ' <<<"$lintian_out" && fail "lintian on the arm64 package: $lintian_out"

((failures == 0)) && echo "the packages of $version: every check passed"
exit $((failures > 0))
