#!/usr/bin/env bash
# Builds the Debian package: `cpack -G DEB` on a Release build of the program.
# Usage: scripts/package.sh [BUILD_DIR]   (default build/release, the folder scripts/run.sh builds)
# A Release build there made with the package's flags (scripts/buildflags.sh;
# scripts/run.sh and scripts/test.sh make theirs so) is brought up to date
# and used as it is; a new folder is configured so. Any other build there
# (other flags, a sanitizer) is left alone, and the package is built in its
# subfolder package/. Prints the path of the .deb as its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
"$root/scripts/setup.sh" run
source "$root/scripts/buildflags.sh"
mapfile -t flags < <(release_flags "$root")

# The value of a setting in a build folder's cache ("" when unset).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
usable() {
  [ -f "$1/CMakeCache.txt" ] && [ "$(cached CMAKE_BUILD_TYPE "$1")" = Release ] &&
    [ -z "$(cached KALVO_SANITIZE "$1")" ] && [ "$(cached KALVO_BUILD_APP "$1")" != OFF ] &&
    [ "-DCMAKE_CXX_FLAGS=$(cached CMAKE_CXX_FLAGS "$1")" = "${flags[0]}" ] &&
    [ "-DCMAKE_EXE_LINKER_FLAGS=$(cached CMAKE_EXE_LINKER_FLAGS "$1")" = "${flags[1]}" ]
}
if ! usable "$build"; then
  [ -f "$build/CMakeCache.txt" ] && build=$build/package
  if ! usable "$build"; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVO_SANITIZE= -DKALVO_BUILD_TESTS=OFF \
      -DKALVO_BUILD_BENCH=OFF "${flags[@]}" "${launcher[@]}" >/dev/null
  fi
fi
# Only what the package holds is brought up to date.
cmake --build "$build" -j "$(nproc)" --target kalvo-cf kalvo_packaging_files
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
