#!/bin/bash
# The running desk drives a real Art-Net receiver: kalvo-cf started with
# --dmx artnet://127.0.0.1/0 next to olad on the same host (a private network
# namespace), olad's universe 0 fills with the desk's 512 output slots. olad
# holds the Art-Net port here, so this is also the desk's output-only case.
# With "desk-first" the desk starts first and holds the port; olad, started
# after it, must still bind the port and receive the desk's output.
# Usage: NetDeskOladTest.sh PATH/TO/kalvo-cf [desk-first]   (exit 77: cannot run here)
set -u
DESKBIN=${1:?kalvo-cf}
ORDER=${2:-olad-first}
. "$(dirname "$0")/../support/olad.sh"
if [ "${KALVO_NETNS:-}" != 1 ]; then
  olad_require
  exec env KALVO_NETNS=1 unshare --net "$0" "$@"
fi
WORK=$(mktemp -d)
chmod 755 "$WORK"
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state XDG_RUNTIME_DIR=$WORK QT_QPA_PLATFORM=offscreen
OLAD=; DESK=
trap olad_cleanup EXIT
ip link set lo up

CONF=$WORK/olad
olad_config "$CONF" artnet
printf '%s\n' "enabled = true" "ip = 127.0.0.1" "use_loopback = true" "always_broadcast = false" \
  "use_limited_broadcast = false" "net = 0" "subnet = 0" > "$CONF/ola-artnet.conf"
printf '%s\n' "2-1-I-0 = 0" > "$CONF/ola-port.conf"   # Art-Net in, Port-Address 0 -> universe 0
universe0() { curl -s 'http://127.0.0.1:9090/get_dmx?u=0' | tr -d ' \n' | sed 's/.*"dmx":\[\([0-9,]*\)\].*/\1/'; }
start_olad() {
  olad_start "$CONF" "$WORK/olad.log"
  for i in $(seq 100); do curl -s 'http://127.0.0.1:9090/get_dmx?u=0' | grep -q dmx && break; sleep 0.05; done
}
start_desk() {
  "$DESKBIN" --dmx artnet://127.0.0.1/0 > "$WORK/desk.log" 2>&1 &
  DESK=$!
}
before=
if [ "$ORDER" = desk-first ]; then
  start_desk
  # The desk has bound the Art-Net port before olad looks for it.
  for i in $(seq 100); do grep -q ':1A36 ' /proc/net/udp && break; sleep 0.05; done
  start_olad
else
  start_olad
  before=$(universe0)
  start_desk
fi

# A fresh desk outputs zeros: 512 of them in olad's universe mean the frames arrived whole.
want=$(printf '0%.0s,' $(seq 511))0
got=
for i in $(seq 100); do
  got=$(universe0)
  [ "$got" = "$want" ] && break
  sleep 0.1
done
fail=0
if [ -n "$before" ]; then echo "FAIL universe 0 had data before the desk started: ${before:0:40}"; fail=1; fi
if [ "$got" = "$want" ]; then echo "ok   desk -> olad universe 0: 512 slots ($ORDER)"
else echo "FAIL desk -> olad universe 0 ($ORDER): got '${got:0:60}'"; sed -n 1,20p "$WORK/desk.log"
  grep -i artnet "$WORK/olad.log" | head -5; fail=1; fi
kill -0 "$DESK" 2>/dev/null || { echo "FAIL the desk did not keep running"; fail=1; }
exit $fail
