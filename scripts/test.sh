#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: all suites in the
# Release build that users run, all suites again under AddressSanitizer +
# UndefinedBehaviorSanitizer, and the suites that the refresh thread or the
# OSC receiving thread touches once more under ThreadSanitizer. The suites run two at a time, as they must
# pass side by side (tests that bind the fixed protocol ports take a lock).
# Each stage runs in a network namespace of its own, with a home of its own,
# so that two runs of this command on one machine never meet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
export QT_QPA_PLATFORM=offscreen
# Compilations are cached across runs and clones (ccache, from the test
# packages): the cache stays in the user's own home.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$root
# The sanitizer and fuzz builds carry debug information, and ccache would
# otherwise keep their objects apart per folder: a fresh clone elsewhere would
# compile them all again. (Their debug information then names the folder of
# the build that first compiled them; the reports' file names stay right.)
export CCACHE_NOHASHDIR=true
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Settings, the file type and the stage journal of the tests' desks go to a
# home of this run's own.
run_home=$(mktemp -d)
trap 'rm -rf "$run_home"' EXIT
export HOME=$run_home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
isolated() { bash "$root/tests/support/netns.sh" "$@"; }
jobs=$(nproc)
parallel=2
started=$(date +%s)

# The Release build has the package's flags: the package is made from it.
source "$root/scripts/buildflags.sh"
mapfile -t flags < <(release_flags "$root")
cmake -S "$root" -B "$root/build/rel" -G Ninja -DCMAKE_BUILD_TYPE=Release "${flags[@]}" "${launcher[@]}" >/dev/null
cmake --build "$root/build/rel" -j "$jobs"

# The sanitizer builds carry line tables only (-g1): their reports name
# every function, file and line, and they compile and link sooner.
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DKALVO_SANITIZE=address "${launcher[@]}" >/dev/null
cmake --build "$root/build/asan" -j "$jobs"

cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DKALVO_SANITIZE=thread -DKALVO_BUILD_APP=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target output_tests drmx_tests windows_tests show_tests remote_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Qt's own caches are not ours to report.
export LSAN_OPTIONS=suppressions="$root/tests/lsan.supp"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Every stage runs even when one before it failed; the command fails at the end.
failed=0

# First the build users run: a test that passes only with the sanitizers'
# slower timing is a fault.
echo "== Release: every suite =="
(cd "$root/build/rel" && isolated ctest --output-on-failure -j "$parallel" --timeout 900) || failed=1

echo "== ThreadSanitizer: refresh, device list and library =="
(cd "$root/build/tsan" && isolated ctest --output-on-failure -L '^(output|drmx)$' -LE integration --timeout 600) || failed=1
# The monitor window reads the device list while the refresh adds and drops
# devices. (Its other tests drive Qt's own threads, which are not instrumented.)
(cd "$root/build/tsan" && isolated ./tests/windows_tests --gtest_filter='MonViewTest.PaintsSafely*') || failed=1
# The stage journal's writer thread takes states from the user-interface thread.
(cd "$root/build/tsan" && isolated ./tests/show_tests --gtest_filter='JournalWriterTest.*') || failed=1
# The OSC receiving thread shares the subscriptions, the inbox and the desk's
# state with the user interface.
(cd "$root/build/tsan" && isolated ./tests/remote_tests) || failed=1
echo "== Fuzzing every reader of outside input (6 s each) =="
"$root/scripts/fuzz.sh" 6 || failed=1
# Last, so that the run ends with the suite's own summary line.
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every suite =="
echo "(built and run in $(( ($(date +%s) - started) / 60 )) min so far)"
(cd "$root/build/asan" && isolated ctest --output-on-failure -j "$parallel" --timeout 900) || failed=1
[ "$failed" -eq 0 ]
