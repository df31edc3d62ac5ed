#!/usr/bin/env bash
# Builds the Debian package: a Release build of the program and `cpack -G DEB`.
# Usage: scripts/package.sh [BUILD_DIR]   (default build/package)
# Prints the path of the .deb as its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/package}
"$root/scripts/setup.sh" run
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVO_SANITIZE= -DKALVO_BUILD_TESTS=OFF \
  -DKALVO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
