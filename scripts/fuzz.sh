#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan and UBSan) and runs each
# for a bounded time from a small seed corpus: the show-file reader, the
# Art-Net and streaming DMX (packet and receiver) readers, the nodes' answers
# to our Art-Net polls, the USB Pro stream reader, the device strings, the
# remote inputs (OSC datagrams, MIDI byte streams, the allow-list of hosts,
# the web remote's messages with its Host and Origin check) and the stage journal. A crash fails the script, with its report; the input
# that caused it is left in build/fuzz/crash/TARGET/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 300 s each, every target)
#   TARGET: a name given in tests/fuzz/CMakeLists.txt (show_file, artnet, osc, ...)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
known=($(sed -n 's/^kalvo_fuzz(\([a-z_]*\) .*/\1/p' "$root/tests/fuzz/CMakeLists.txt"))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")
for t in "${targets[@]}"; do
  [[ " ${known[*]} " == *" $t "* ]] || { echo "unknown fuzz target: $t (known: ${known[*]})" >&2; exit 2; }
done
out=$root/build/fuzz

# The targets are built from the program's own libraries (CMake's
# KALVO_BUILD_FUZZ), compiled with clang for the fuzzer, ASan and UBSan.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DKALVO_BUILD_FUZZ=ON -DKALVO_BUILD_APP=OFF -DKALVO_BUILD_TESTS=OFF -DKALVO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$out" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

seeds() {
  python3 - "$out/corpus" <<'PY'
import os, struct, sys
base = sys.argv[1]
def put(target, name, data):
    d = os.path.join(base, target)
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, name), "wb").write(data)

# Show files: the fresh desk, and one with an 8-bit, a long and a 32-bit-length name.
patch = b"".join(struct.pack("<i", n if n <= 24 else 0) for n in range(1, 513))
empty = b"\xff\xfe\xff\x00"
put("show_file", "fresh", patch + empty * 24 + bytes(72))
put("show_file", "names", patch + b"\x03abc" + b"\xff\xfe\xff\xff\x2c\x01" + "あ".encode("utf-16-le") * 300
    + b"\xff\xfe\xff\xff\xff\xff\x02\x00\x00\x00" + "ok".encode("utf-16-le") + empty * 21 + bytes(range(72)))

# Art-Net: ArtDmx, ArtNzs, ArtPoll.
head = b"Art-Net\x00"
put("artnet", "dmx", head + struct.pack("<H", 0x5000) + b"\x00\x0e\x07\x00" + struct.pack("<H", 0x0102)
    + struct.pack(">H", 512) + bytes(range(256)) * 2)
put("artnet", "nzs", head + struct.pack("<H", 0x5100) + b"\x00\x0e\x01\xcc\x05\x00" + struct.pack(">H", 2) + b"\x10\x20")
put("artnet", "poll", head + struct.pack("<H", 0x2000) + b"\x00\x0e\x06\x00")

# ArtPollReply: a four-port node (239 bytes) and an older one's 207 bytes.
def reply(size, net, sub, types, outs, name):
    r = bytearray(size)
    r[0:8] = head
    r[8:10] = struct.pack("<H", 0x2100)
    r[10:14] = bytes([127, 0, 0, 2])
    r[14:16] = struct.pack("<H", 6454)
    r[18], r[19] = net, sub
    r[26:26 + len(name)] = name
    r[173] = len(types)
    for i, (t, o) in enumerate(zip(types, outs)):
        r[174 + i], r[190 + i] = t, o
    return bytes(r)
put("artpoll_reply", "four", reply(239, 1, 2, [0x80, 0x80, 0xc0, 0x40], [0, 1, 2, 3], b"NODE-4"))
put("artpoll_reply", "short", reply(207, 0, 0, [0x80], [5], b"old \xff node"))

# Streaming DMX: a data packet (first byte even), and a receiver script (odd).
def sacn(universe, priority, seq, values):
    n = len(values)
    total = 125 + n
    root = struct.pack(">HH", 0x0010, 0) + b"ASC-E1.17\x00\x00\x00"
    root += struct.pack(">H", 0x7000 | (total - 16)) + struct.pack(">I", 4) + bytes(range(16))
    frame = struct.pack(">H", 0x7000 | (total - 38)) + struct.pack(">I", 2) + b"desk".ljust(64, b"\x00")
    frame += bytes([priority]) + b"\x00\x00" + bytes([seq, 0]) + struct.pack(">H", universe)
    dmp = struct.pack(">H", 0x7000 | (total - 115)) + b"\x02\xa1" + struct.pack(">HHH", 0, 1, n) + values
    return root + frame + dmp
put("sacn", "packet", b"\x00" + sacn(1, 100, 7, b"\x00" + bytes(range(200))))
steps = b""
for src in range(10):
    steps += bytes([src, 100 + src, 1, 0, 0, 1, 4]) + bytes([0]) + bytes(range(src, src + 8))
put("sacn", "receiver", b"\x01" + steps)

# USB Pro: cut bytes, then a serial number reply, received levels and a cut message.
def msg(label, data):
    return b"\x7e" + bytes([label]) + struct.pack("<H", len(data)) + data + b"\xe7"
put("usbpro", "stream", b"\x03\x05" + msg(10, b"\x78\x56\x34\x12") + msg(5, b"\x00\x00" + bytes(range(24)))
    + b"\x7e\x06\x10" + msg(3, b"\x04\x01\x09\x01\x28"))

# Device strings, one a line.
# OSC: a fader message and a bundle. MIDI: a controller with running status, a learn and a desk change.
put("osc", "fader", b"/kalvo/fader/1/2\0\0\0\0,i\0\0\0\0\0\x80")
put("osc", "bundle", b"#bundle\0\0\0\0\0\0\0\0\x01\0\0\0\x14/kalvo/go\0\0\0,i\0\0\0\0\0\x01")
put("allow_list", "forms", b"192.168.1.0/24, 10.1.2.3;fd00::/8  ::1 10.0.0.128/25 ::ffff:1.2.3.4")

# Web remote messages, each after its length byte; the last one a Host and Origin.
msgs = [b"f 1 24 255", b"l 1 0", b"r 0 3", b"k 1", b"m 128", b"b 0", b"g", b"t 999", b"s", b"n",
        b"192.168.1.10:8080\nhttp://192.168.1.10:8080"]
put("web_message", "forms", b"".join(bytes([len(m)]) + m for m in msgs))
put("midi", "fader", b"\xf4\x00\xb0\x07\x10\x20\x40\xf5\x00\x80\xf8\x7f\xf0\x01\xf7\xe0\x00\x40")

# The stage journal's payload: a fresh desk's state (show, levers, rows, link,
# master, blackout, fade time, fade, path, modified, time, clean).
stage = patch + empty * 24 + bytes(72) + struct.pack("<10i", 0, 0, 0, 0, 0, 255, 0, 30, 0, 0)
stage += struct.pack("<3i", 0, 0, 0) + struct.pack("<qq", 0, 0) + empty + struct.pack("<iqi", 0, 0, 0)
put("journal", "payload", stage)

put("device_string", "forms", b"artnet://192.168.1.50:6454/0\nsacn:///1?priority=150\nsacn://host/63999\n"
    b"usbpro://auto\nusbpro:///dev/ttyUSB0\nola://1?input=2\nloopback://3\n")
PY
}

seeds
# One target a core: each fuzzer is a single process. A target's lines are
# printed when it ends, so that those running side by side do not mix.
fuzz_one() {
  local t=$1 rc=0
  mkdir -p "$out/corpus/$t" "$out/crash/$t"
  # Qt's own allocations at exit are not the readers'.
  (cd "$out/crash/$t" && ASAN_OPTIONS=detect_leaks=0 "$out/${t}_fuzz" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=0 "$out/corpus/$t" >"$out/$t.log" 2>&1) || rc=$?
  {
    echo "-- $t: $seconds s"
    if [ "$rc" -ne 0 ]; then
      tail -n 40 "$out/$t.log"
      echo "fuzz target $t failed; its log: $out/$t.log, the input: $out/crash/$t/"
    else
      grep -E '^Done' "$out/$t.log" | tail -n 1
    fi
  } >"$out/$t.summary"
  return "$rc"
}
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
for t in "${targets[@]}"; do
  cat "$out/$t.summary"
done
exit "$failed"
