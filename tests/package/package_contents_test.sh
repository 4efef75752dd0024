#!/usr/bin/env bash
# The built packages' contents, without installing them:
#
#   package_contents_test.sh DIST VERSION SOURCE_DIR BUILT_IN
#
# DIST holds the .deb and the zip of VERSION (the CMake project's), built from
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

# The file names carry the version; there is one of each.
mapfile -t debs < <(cd "$dist" && ls ./*.deb)
mapfile -t zips < <(cd "$dist" && ls ./*.zip)
same "the .debs in $dist" "./sectorsum_${version}_amd64.deb ./sectorsum_${version}_arm64.deb" \
  "${debs[*]}"
same "the zip in $dist" "./sectorsum-$version-win32.zip" "${zips[*]}"
deb="$dist/sectorsum_${version}_amd64.deb"
zip="$dist/sectorsum-$version-win32.zip"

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
same "the zip's files, in order" "sectorsum.exe
sectorsum-host.exe
README.txt" "$(unzip -Z1 "$zip")"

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

unzip -q "$zip" -d "$scratch/zip"
# README.txt is for Windows: every line ends in CR LF.
if grep -q $'[^\r]$' "$scratch/zip/README.txt" || grep -q '^$' "$scratch/zip/README.txt"; then
  fail "README.txt has a line without CR LF"
fi
# What a Windows user needs: starting it, the keys, the exit codes, the host.
for heading in "Starting it" "Keys" "Run-time errors and exit codes" \
  "The final screen: sectorsum-host.exe" "sectorsum for Windows, version $version"; do
  grep -q "^$heading"$'\r$' "$scratch/zip/README.txt" || fail "README.txt has no \"$heading\""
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
lintian_out="$(lintian --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')"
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
