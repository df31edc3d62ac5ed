#!/usr/bin/env bash
# Installs what is missing, builds Kalvo CF in Release and starts it.
# Arguments are passed to the program (a show file, --dmx DEVICE, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
# Built with the package's flags, so that scripts/package.sh can use this build.
source "$root/scripts/buildflags.sh"
mapfile -t flags < <(release_flags "$root")
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVO_BUILD_TESTS=OFF "${flags[@]}" >/dev/null
cmake --build "$root/build/release" --target kalvo-cf
# Shows opened from the desktop with this build (not needed with the package):
#   build/release/app/kalvo-cf --register-file-type
exec "$root/build/release/app/kalvo-cf" "$@"
