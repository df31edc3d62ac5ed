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
if [ "${KALVO_NETNS:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "skip: needs root for a network namespace"; exit 77; }
  for c in olad curl setpriv; do command -v $c >/dev/null || { echo "skip: $c not installed"; exit 77; }; done
  id olad >/dev/null 2>&1 || { echo "skip: no olad user"; exit 77; }
  unshare --net true 2>/dev/null || { echo "skip: no network namespaces here"; exit 77; }
  exec env KALVO_NETNS=1 unshare --net "$0" "$@"
fi
WORK=$(mktemp -d)
chmod 755 "$WORK"
export XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK QT_QPA_PLATFORM=offscreen
OLAD=; DESK=
cleanup() {
  [ -n "$DESK" ] && kill -TERM "$DESK" 2>/dev/null && wait "$DESK" 2>/dev/null
  [ -n "$OLAD" ] && kill -TERM "$OLAD" 2>/dev/null && wait "$OLAD" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
ip link set lo up

CONF=$WORK/olad
mkdir -p "$CONF"
for p in dmx4linux dummy e131 espnet ftdidmx gpio karate kinet milinst nanoleaf opendmx openpixelcontrol osc \
         pathport renard sandnet shownet spi stageprofi uartdmx usbdmx usbserial; do
  echo "enabled = false" > "$CONF/ola-$p.conf"
done
printf '%s\n' "enabled = true" "ip = 127.0.0.1" "use_loopback = true" "always_broadcast = false" \
  "use_limited_broadcast = false" "net = 0" "subnet = 0" > "$CONF/ola-artnet.conf"
printf '%s\n' "2-1-I-0 = 0" > "$CONF/ola-port.conf"   # Art-Net in, Port-Address 0 -> universe 0
chown -R olad: "$CONF"
universe0() { curl -s 'http://127.0.0.1:9090/get_dmx?u=0' | tr -d ' \n' | sed 's/.*"dmx":\[\([0-9,]*\)\].*/\1/'; }
start_olad() {
  setpriv --reuid=olad --regid=olad --init-groups \
    olad -c "$CONF" -l 3 --no-register-with-dns-sd --no-http-quit > "$WORK/olad.log" 2>&1 &
  OLAD=$!
  for i in $(seq 500); do (exec 3<>/dev/tcp/127.0.0.1/9010) 2>/dev/null && break; sleep 0.01; done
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
