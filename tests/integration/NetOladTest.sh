#!/bin/bash
# OLA's olad as the real peer of the Art-Net and streaming-DMX devices. olad
# runs in a private network namespace; the devices run in a second one, the
# two joined by a veth pair (192.0.2.1 olad, 192.0.2.2 desk), so that both
# can own the protocol ports as on two real machines.
#   desk -> olad: ArtDmx to Port-Address 0 lands in OLA universe 0; E1.31
#                 universe 1, by unicast and by multicast, lands in OLA
#                 universe 1, 512 values each, and closing terminates it;
#   olad -> desk: OLA universe 2 is sent by olad's Art-Net output, to
#                 subscribers only, and reaches the desk's input frame.
# Usage: NetOladTest.sh PATH/TO/dmx_net_tool      (exit 77: cannot run here)
set -u
TOOL=${1:?dmx_net_tool}
. "$(dirname "$0")/../support/olad.sh"
if [ "${KALVO_NETNS:-}" != 1 ]; then
  olad_require ola_set_dmx python3 nsenter
  exec env KALVO_NETNS=1 unshare --net "$0" "$@"
fi
WORK=$(mktemp -d)
chmod 755 "$WORK"
export XDG_CONFIG_HOME=$WORK/config
OLAD=; DESKNS=
cleanup() {
  [ -n "$OLAD" ] && kill -TERM "$OLAD" 2>/dev/null && wait "$OLAD" 2>/dev/null
  [ -n "$DESKNS" ] && kill -TERM "$DESKNS" 2>/dev/null && wait "$DESKNS" 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

ip link set lo up
ip link add dmxa type veth peer name dmxb
sysctl -q -w net.ipv6.conf.dmxa.disable_ipv6=1 net.ipv6.conf.dmxb.disable_ipv6=1
ip addr add 192.0.2.1/24 dev dmxa
ip link set dmxa up
# The desk's namespace: held by a sleeping process of ours, entered with nsenter.
unshare --net sleep 600 &
DESKNS=$!
for i in $(seq 200); do
  [ "$(readlink /proc/$DESKNS/ns/net)" != "$(readlink /proc/self/ns/net)" ] && break; sleep 0.01
done
ip link set dmxb netns "$DESKNS"
DESK="nsenter --net=/proc/$DESKNS/ns/net"
$DESK ip link set lo up
$DESK ip addr add 192.0.2.2/24 dev dmxb
$DESK ip link set dmxb up

# olad with Art-Net, E1.31 and nothing else, ports patched in advance.
CONF=$WORK/olad
olad_config "$CONF" artnet e131
printf '%s\n' "enabled = true" "ip = 192.0.2.1" "use_loopback = false" "always_broadcast = false" \
  "use_limited_broadcast = false" "net = 0" "subnet = 0" "output_ports = 4" > "$CONF/ola-artnet.conf"
printf '%s\n' "enabled = true" "ip = 192.0.2.1" "draft_discovery = false" "ignore_preview = true" \
  "input_ports = 4" "output_ports = 4" "prepend_hostname = false" > "$CONF/ola-e131.conf"
# Art-Net in port 0 -> universe 0, E1.31 in port 0 (universe 1) -> 1, Art-Net out port 0 <- universe 2
printf '%s\n' "2-1-I-0 = 0" "11-1-I-0 = 1" "2-1-O-0 = 2" > "$CONF/ola-port.conf"
olad_start "$CONF" "$WORK/olad.log"
for i in $(seq 500); do
  [ "$(ola_dev_info 2>/dev/null | grep -cE '^Device [0-9]+: (ArtNet|E1.31)')" = 2 ] && break; sleep 0.01
done

pass=0; fail=0
check() {
  if [ "$2" = "$3" ]; then pass=$((pass + 1)); echo "ok   $1"
  else fail=$((fail + 1)); echo "FAIL $1"; echo "  got  ${2:0:80}"; echo "  want ${3:0:80}"; fi
}
universe() { curl -s "http://127.0.0.1:9090/get_dmx?u=$1" | tr -d ' \n' | sed 's/.*"dmx":\[\([0-9,]*\)\].*/\1/'; }
# What the tool's last frame (of COUNT) holds: slot i = (3i + COUNT-1) & 255.
want() { python3 -c "import sys; n=int(sys.argv[1]); print(','.join(str((i*3+n)&255) for i in range(1,513)))" "$1"; }

# Is $1 one of the tool's frames (slot i = (3i + n) & 255 for some n)?
is_frame() { python3 -c "import sys; v=[int(x) for x in sys.argv[1].split(',')]; n=(v[0]-3)&255; \
sys.exit(0 if v==[(i*3+n)&255 for i in range(1,513)] else 1)" "$1" 2>/dev/null && echo yes || echo "no: ${1:0:60}"; }

$DESK "$TOOL" send artnet 192.0.2.1 6454 0 0 4
sleep 0.3
check "Art-Net Port-Address 0 -> OLA universe 0" "$(universe 0)" "$(want 3)"

# Streaming DMX, by unicast and then by multicast (routed over the veth inside
# the namespaces): read olad's universe while the stream runs, then see the
# three terminations end it.
$DESK ip route add 239.0.0.0/8 dev dmxb
for dest in 192.0.2.1 -; do
  $DESK "$TOOL" send sacn $dest 5568 1 100 50 &
  SP=$!
  sleep 0.8
  check "E1.31 universe 1 ($dest) -> OLA universe 1" "$(is_frame "$(universe 1)")" yes
  wait $SP
  sleep 0.2
done
check "both streams ended by termination" "$(grep -c 'sent a termination for universe 1' "$WORK/olad.log")" 2
check "one source CID across runs" \
  "$(grep -o 'Added new E1.31 source: .*' "$WORK/olad.log" | sort | uniq -c | awk '{print $1}')" 2

# olad -> desk: the device subscribes to Port-Address 2 by answering olad's poll.
$DESK "$TOOL" recv artnet 192.0.2.1 6454 2 8 > "$WORK/in.txt" &
RX=$!
values=$(python3 -c "print(','.join(str((i*7)%256) for i in range(1,513)))")
for i in $(seq 40); do
  kill -0 $RX 2>/dev/null || break
  ola_set_dmx -u 2 -d "$values" >/dev/null 2>&1
  sleep 0.2
done
wait $RX
check "OLA universe 2 -> Art-Net -> desk input" "$(cat "$WORK/in.txt")" "$values"
echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
