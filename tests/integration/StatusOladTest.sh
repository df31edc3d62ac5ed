#!/bin/bash
# The desk's status line with olad as its peer: kalvo-cf started with
# --dmx ola://1 in a virtual X display, olad beside it in a private network
# namespace. Live with olad running; "peer unreachable" once olad stops;
# live again when it is back, and olad's universe then holds the desk's
# current levels (dimmer 1 raised over OSC). The status line's changes are
# read from the program's log; screenshots of each stage stay in OUT_DIR.
# Usage: StatusOladTest.sh PATH/TO/kalvo-cf OUT_DIR      (exit 77: cannot run here)
set -u
DESKBIN=${1:?kalvo-cf}
OUT=${2:?output folder}
. "$(dirname "$0")/../support/olad.sh"
if [ "${KALVO_NETNS:-}" != 1 ]; then
  olad_require Xvfb oscsend import
  exec env KALVO_NETNS=1 unshare --net bash "$(dirname "$0")/../support/xvfb.sh" -s "-screen 0 1400x900x24" \
    bash "$0" "$@"
fi
mkdir -p "$OUT"
WORK=$(mktemp -d)
chmod 755 "$WORK"
export HOME=$WORK XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/share XDG_RUNTIME_DIR=$WORK/run
export XDG_STATE_HOME=$WORK/state
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
OLAD=; DESK=
trap olad_cleanup EXIT
ip link set lo up

CONF=$WORK/olad
olad_config "$CONF" dummy
echo "enabled = true" > "$CONF/ola-dummy.conf"
echo "1-1-O-0 = 1" > "$CONF/ola-port.conf"   # the dummy device's output carries universe 1
start_olad() { olad_start "$CONF" "$WORK/olad.log" 2; }
stop_olad() { kill -TERM "$OLAD"; wait "$OLAD" 2>/dev/null; OLAD=; }
slot1() { curl -s --max-time 2 'http://127.0.0.1:9090/get_dmx?u=1' | tr -d ' \n' | sed -n 's/.*"dmx":\[\([0-9]*\).*/\1/p'; }
LOG=$WORK/desk.log
# Waits for the n-th (default 1st) line of the log with this text.
seen() { grep -cF -- "$1" "$LOG"; }
expect_log() {
  local n=${2:-1}
  for _ in $(seq 1 200); do
    [ "$(grep -cF -- "$1" "$LOG")" -ge "$n" ] && return 0
    sleep 0.05
  done
  echo "FAIL '$1' (#$n) not in the desk's log:"; cat "$LOG"; exit 1
}
expect_slot1() {
  local got=
  for _ in $(seq 1 100); do got=$(slot1); [ "$got" = "$1" ] && return 0; sleep 0.05; done
  echo "FAIL olad's universe 1 starts with '$got', expected $1 ($2)"; exit 1
}

start_olad
OSC_PORT=9123
"$DESKBIN" --dmx ola://1 --osc "127.0.0.1:$OSC_PORT" 2> "$LOG" &
DESK=$!
expect_log "kalvo-cf: ola://1: 出力中"
# Dimmer 1 at full: channel 1 of row 1 up, lever A on row 1 and up.
for _ in $(seq 1 20); do
  oscsend 127.0.0.1 $OSC_PORT /kalvo/fader/1/1 i 255
  oscsend 127.0.0.1 $OSC_PORT /kalvo/lever/a/row i 1
  oscsend 127.0.0.1 $OSC_PORT /kalvo/lever/a f 1.0
  [ "$(slot1)" = 255 ] && break
  sleep 0.2
done
expect_slot1 255 "raised over OSC"
sleep 0.5
import -window root "$OUT/status-ola-live.png"

dead=$(seen "kalvo-cf: DMX出力: 出力なし")
stop_olad
expect_log "kalvo-cf: ola://1: 相手に届きません: olad が動いていません"
expect_log "kalvo-cf: DMX出力: 出力なし" $((dead + 1))
sleep 0.5
import -window root "$OUT/status-ola-unreachable.png"

live=$(seen "kalvo-cf: DMX出力: 出力中")
start_olad
expect_log "kalvo-cf: ola://1: 出力中" 2
expect_log "kalvo-cf: DMX出力: 出力中" $((live + 1))
# olad came back empty: the level there now is the desk's, sent again.
expect_slot1 255 "after olad's restart"
sleep 0.5
import -window root "$OUT/status-ola-back.png"
kill -0 "$DESK" 2>/dev/null || { echo "FAIL the desk did not keep running"; exit 1; }
echo "ok   ola://1: live, peer unreachable, live again with the current levels"
