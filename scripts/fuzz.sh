#!/usr/bin/env bash
# Builds the show-file reader's fuzz target with clang (libFuzzer, ASan and
# UBSan) and runs it for a bounded time from a small seed corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
out=$root/build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/ShowFileFuzz.cpp" "$root/show/CArchive.cpp" "$root/show/CShowData.cpp" \
  "$root/platform/CException.cpp" $(pkg-config --cflags --libs Qt6Core) -o "$out/show_file_fuzz"

# Seeds: the fresh desk's show, and one with an 8-bit, a long and a 32-bit-length name.
python3 - "$out/corpus" <<'PY'
import struct, sys, os
d = sys.argv[1]
patch = b"".join(struct.pack("<i", n if n <= 24 else 0) for n in range(1, 513))
empty = b"\xff\xfe\xff\x00"
open(os.path.join(d, "fresh"), "wb").write(patch + empty * 24 + bytes(72))
names = b"\x03abc" + b"\xff\xfe\xff\xff\x2c\x01" + "あ".encode("utf-16-le") * 300 \
    + b"\xff\xfe\xff\xff\xff\xff\x02\x00\x00\x00" + "ok".encode("utf-16-le") + empty * 21
open(os.path.join(d, "names"), "wb").write(patch + names + bytes(range(72)))
PY
# Qt's own allocations at exit are not the reader's.
ASAN_OPTIONS=detect_leaks=0 "$out/show_file_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -max_len=8192 "$out/corpus" 2>&1 | tail -n 5
