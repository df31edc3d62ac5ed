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

# The remote inputs: OSC datagrams and MIDI byte streams, each for a quarter
# of the time (at least 5 s).
remote_seconds=$(( seconds / 4 > 5 ? seconds / 4 : 5 ))
remote_src=("$root/remote/CRemoteControl.cpp" "$root/remote/COscAddressSpace.cpp" "$root/remote/COscDecoder.cpp"
  "$root/remote/COscInbox.cpp" "$root/remote/COscPeer.cpp" "$root/remote/COscSubscriptions.cpp"
  "$root/remote/CMidiMessage.cpp" "$root/remote/CMidiParser.cpp" "$root/remote/CMidiMapping.cpp"
  "$root/remote/CMidiPickup.cpp" "$root/remote/CMidiRouter.cpp")
for target in Osc Midi; do
  name=$(echo "$target" | tr 'A-Z' 'a-z')_fuzz
  clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root/tests/fuzz/${target}Fuzz.cpp" "${remote_src[@]}" \
    $(pkg-config --cflags --libs Qt6Core liblo alsa) -o "$out/$name"
  mkdir -p "$out/corpus-$name"
done
# Seeds: a fader message and a bundle; a controller with running status, a learn and a desk change.
printf '/kalvo/fader/1/2\0\0\0\0,i\0\0\0\0\0\x80' > "$out/corpus-osc_fuzz/fader"
printf '#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x14/kalvo/go\0\0\0,i\0\0\0\0\0\1' > "$out/corpus-osc_fuzz/bundle"
printf '\xf4\x00\xb0\x07\x10\x20\x40\xf5\x00\x80\xf8\x7f\xf0\x01\xf7\xe0\x00\x40' > "$out/corpus-midi_fuzz/fader"
for name in osc_fuzz midi_fuzz; do
  ASAN_OPTIONS=detect_leaks=0 "$out/$name" -max_total_time="$remote_seconds" -rss_limit_mb=2048 \
    -max_len=4096 "$out/corpus-$name" 2>&1 | tail -n 2
done
