#!/bin/bash
# tshark's own dissectors decode the Art-Net and streaming-DMX packets the
# devices send, captured on the loopback of a private network namespace:
# universe, sequence, length/count, priority, source name, options, CID and
# every slot value are checked; closing a streaming-DMX device sends three
# terminations, the CID is the same across runs, and the multicast stream
# sends universe discovery.
# Usage: NetTsharkTest.sh PATH/TO/dmx_net_tool      (exit 77: cannot run here)
set -u
TOOL=${1:?dmx_net_tool}
if [ "${KALVO_NETNS:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "skip: needs root for a network namespace"; exit 77; }
  command -v tshark >/dev/null && command -v python3 >/dev/null || { echo "skip: tshark not installed"; exit 77; }
  unshare --net true 2>/dev/null || { echo "skip: no network namespaces here"; exit 77; }
  exec env KALVO_NETNS=1 unshare --net "$0" "$@"
fi
ip link set lo up
# Multicast stays on this namespace's loopback.
ip link set lo multicast on
ip route add 239.0.0.0/8 dev lo
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config   # the source CID is kept here, not in the user's settings
CAP=$WORK/cap.pcapng
tshark -i lo -n -q -f "udp port 6454 or udp port 5568" -w "$CAP" 2> "$WORK/tshark.err" &
TP=$!
for i in $(seq 500); do grep -q 'Capture started' "$WORK/tshark.err" && break; sleep 0.01; done
fail=0
"$TOOL" send artnet 127.0.0.1 6454 291 0 3 || fail=1
"$TOOL" send sacn 127.0.0.1 5568 300 77 3 || fail=1
"$TOOL" send sacn - 5568 1 100 12 || fail=1
sleep 0.3
kill -INT $TP; wait $TP
tshark -r "$CAP" -n --disable-protocol dmx_chan -Y 'artnet.header.opcode == 0x5000' -T fields -E separator=';' \
  -e ip.dst -e artnet.header.protver -e artnet.output.universe -e artnet.output.sequence -e artnet.output.length \
  -e data.data > "$WORK/artnet.txt" 2>/dev/null
tshark -r "$CAP" -n --enable-heuristic acn -o acn.dmx_enable:TRUE -Y 'acn.dmx.universe' -T fields -E separator=';' \
  -e ip.dst -e acn.cid -e acn.dmx.universe -e acn.dmx.seq_number -e acn.dmx.priority -e acn.dmx.source_name \
  -e acn.dmx.options -e acn.dmx.count -e udp.payload > "$WORK/sacn.txt" 2>/dev/null
tshark -r "$CAP" -n --enable-heuristic acn -Y 'ip.dst == 239.255.250.214' -T fields -E separator=';' \
  -e udp.payload > "$WORK/discovery.txt" 2>/dev/null
python3 - "$WORK" <<'PY' || fail=1
import configparser, glob, sys
work = sys.argv[1]
bad = []
def check(what, got, want):
    if got != want:
        bad.append(f"{what}: got {got!r} want {want!r}")
def frame(n):
    return bytes((i * 3 + n) & 255 for i in range(1, 513))

rows = [l.rstrip("\n").split(";") for l in open(f"{work}/artnet.txt") if l.strip()]
check("ArtDmx packets", len(rows), 3)
for n, r in enumerate(rows):
    dst, ver, uni, seq, length, data = r
    check(f"ArtDmx {n}", (dst, ver, uni, seq, length), ("127.0.0.1", "14", "291", str(n + 1), "512"))
    check(f"ArtDmx {n} slots", bytes.fromhex(data.replace(":", "")), frame(n))

conf = glob.glob(f"{work}/config/**/*.conf", recursive=True)
cid = None
for path in conf:
    cp = configparser.ConfigParser()
    cp.read(path)
    if cp.has_option("DMX", "sacnCid"):
        cid = cp.get("DMX", "sacnCid").replace("-", "").lower()
check("CID kept in the settings", cid is not None, True)
rows = [l.rstrip("\n").split(";") for l in open(f"{work}/sacn.txt") if l.strip()]
check("E1.31 packets", len(rows), 21)
expected = [("127.0.0.1", "300", "77", n, "0" if n < 3 else "64", min(n, 2)) for n in range(6)]
expected += [("239.255.0.1", "1", "100", n, "0" if n < 12 else "64", min(n, 11)) for n in range(15)]
for (dst, uni, prio, seq, opts, fn), r in zip(expected, rows):
    gdst, gcid, guni, gseq, gprio, name, gopts, count, payload = r
    check(f"E1.31 seq {seq} to {dst}", (gdst, guni, gseq, gprio, name, gopts, count),
          (dst, uni, str(seq), prio, "Kalvo CF", opts, "513"))
    check(f"E1.31 CID {seq} to {dst}", gcid.replace(":", "").replace("-", "").lower(), cid)
    p = bytes.fromhex(payload.replace(":", ""))
    check(f"E1.31 start code {seq}", p[125], 0)
    check(f"E1.31 slots {seq} to {dst}", p[126:], frame(fn))
# Universe discovery (this tshark does not decode it): sent by the multicast
# stream only, listing universe 1.
rows = [l.strip() for l in open(f"{work}/discovery.txt") if l.strip()]
check("discovery packets", len(rows) >= 1, True)
for payload in rows[:1]:
    p = bytes.fromhex(payload.replace(":", ""))
    check("discovery CID", p[22:38].hex(), cid)
    check("discovery vectors, page and list",
          (p[18:22].hex(), p[40:44].hex(), p[114:118].hex(), p[118], p[119], p[120:].hex()),
          ("00000008", "00000002", "00000001", 0, 0, "0001"))
for b in bad:
    print("FAIL", b)
print("ok" if not bad else f"{len(bad)} failed")
sys.exit(1 if bad else 0)
PY
[ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
exit $fail
