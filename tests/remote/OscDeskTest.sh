#!/usr/bin/env bash
# The real program under a virtual X display, driven by OSC on loopback: the
# messages move faders, levers, row buttons, link, master, blackout and GO,
# and the Art-Net frames on the wire follow; a subscribed client hears the
# changes made with the pointer. Started again with an allow-list that does
# not name loopback, the same messages change nothing. Screenshots stay in
# OUTPUT_DIR.
# Usage: OscDeskTest.sh PATH/TO/kalvo-cf OUTPUT_DIR
set -euo pipefail
# The whole test runs inside the virtual display.
if [ -z "${KALVO_IN_XVFB:-}" ]; then
  unset QT_QPA_PLATFORM
  KALVO_IN_XVFB=1 exec "$(dirname "$0")/../support/xvfb.sh" -s "-screen 0 1600x900x24" bash "$0" "$@"
fi
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_DATA_HOME=$work/share XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
export XDG_STATE_HOME=$work/state
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

free_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("", 0)); print(s.getsockname()[1])'
}
frame=$work/frame
python3 "$here/../support/artnet_wire.py" 127.0.0.2 "$frame" &
pids+=($!)
# The subscriber: a port another program may take between the choice and the
# bind, so a few tries.
for _ in 1 2 3 4 5; do
  dump_port=$(free_port)
  oscdump -L "$dump_port" > "$work/dump" 2>&1 &
  dump_pid=$!
  sleep 0.3
  kill -0 "$dump_pid" 2>/dev/null && break
done
pids+=($dump_pid)
kill -0 "$dump_pid" || { echo "oscdump did not start"; cat "$work/dump"; exit 1; }
desk_port=$(free_port)

send() { oscsend 127.0.0.1 "$desk_port" "$@"; }
# Waits until dimmer $1 on the wire is $2.
expect_slot() {
  local got=""
  for _ in $(seq 1 100); do
    [ -f "$frame" ] && got=$(cut -d, -f"$1" "$frame")
    [ "$got" = "$2" ] && return 0
    sleep 0.05
  done
  echo "dimmer $1 is '$got' on the wire, expected $2 (after: $3)"
  exit 1
}
# Waits until the subscriber has heard a line matching $1.
expect_heard() {
  for _ in $(seq 1 100); do
    grep -qE "$1" "$work/dump" && return 0
    sleep 0.05
  done
  echo "the subscriber did not hear '$1'; it heard:"
  tail -n 20 "$work/dump"
  exit 1
}

"$program" --osc "127.0.0.1:$desk_port" --dmx artnet://127.0.0.2/0 &
pid=$!
pids+=($pid)
win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name 'Kalvo CF' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared"; exit 1; }
  sleep 0.2
done
[ -n "$win" ] || { echo "no window"; exit 1; }
sleep 1

# The subscriber hears the whole state at once (the master at full).
send /kalvo/subscribe i "$dump_port"
expect_heard ' /kalvo/master i 255'
expect_heard ' /kalvo/fader/3/24 i 0'

# Channel 1 of row 1 at full, lever A on row 1 and up: dimmer 1 at full.
send /kalvo/fader/1/1 i 255
send /kalvo/lever/a/row i 1
send /kalvo/lever/a f 1.0
expect_slot 1 255 "fader, row, lever"
expect_heard ' /kalvo/lever/a i 255'
# A float level: 0.5 is 128.
send /kalvo/fader/1/1 f 0.5
expect_slot 1 128 "fader 0.5"
send /kalvo/fader/1/1 i 255
expect_slot 1 255 "fader back"
send /kalvo/master i 128
expect_slot 1 128 "master 128"
send /kalvo/blackout i 1
expect_slot 1 0 "blackout"
expect_heard ' /kalvo/blackout i 1'
send /kalvo/blackout i 0
expect_slot 1 128 "blackout off"
send /kalvo/master i 255
expect_slot 1 255 "master full"
send /kalvo/link i 1
expect_heard ' /kalvo/link i 1'
send /kalvo/link i 0
expect_heard ' /kalvo/link i 0'
# Bad input on the way changes nothing.
send /kalvo/fader/4/1 i 0
send /kalvo/fader/1/1 f nan
send /kalvo/fader/1/1 s full
# GO with a cut: lever A stands at full, so A goes to 0 and B to full; B has no row: dark.
send /kalvo/fadetime f 0.0
expect_heard ' /kalvo/fadetime f 0\.0'
send /kalvo/go
expect_slot 1 0 "GO"
expect_heard ' /kalvo/lever/b i 255'
expect_heard ' /kalvo/lever/a i 0'
# Lever B on row 1 brings it back.
send /kalvo/lever/b/row i 1
expect_slot 1 255 "lever B row 1"
import -window root "$out/osc-desk.png"

# The pointer: lever B's row 2 button (desk 1136,116), a drag of row 1
# channel 2's knob up from the bottom of its travel (desk 100,547).
read -r wx wy < <(xdotool getwindowgeometry "$win" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
# The desk starts below the menu bar, at the first row of the desk's grey
# (the status line below it makes the window taller than menu + desk).
import -window root "$work/top.png"
convert "$work/top.png" -crop "1x120+$((wx + 2))+$wy" -depth 8 txt:"$work/top.txt"
menu=$(awk -F'[,:]' '/\(63,63,63/ {print $2; exit}' "$work/top.txt")
[ -n "$menu" ] || { echo "desk not found in the screenshot"; exit 1; }
xdotool mousemove $((wx + 1136)) $((wy + menu + 116)) click 1
expect_heard ' /kalvo/lever/b/row i 2'
expect_slot 1 0 "row 2 by the pointer"
xdotool mousemove $((wx + 100)) $((wy + menu + 547)) mousedown 1
sleep 0.2
xdotool mousemove $((wx + 100)) $((wy + menu + 520))
sleep 0.2
xdotool mousemove $((wx + 100)) $((wy + menu + 480)) mouseup 1
expect_heard ' /kalvo/fader/1/2 i [1-9]'
import -window root "$out/osc-desk-pointer.png"
kill -0 "$pid" || { echo "the program ended"; exit 1; }
# Dimmer 1 lit before the restart: the fresh desk's dark frame shows it is up.
send /kalvo/lever/b/row i 1
expect_slot 1 255 "lever B back on row 1"
kill "$pid"
wait "$pid" 2>/dev/null || true

# Only the hosts allowed may play: loopback is not among them. A first start
# (the desk above ended with a kill; its stage would come back).
rm -rf "$XDG_STATE_HOME"
"$program" --osc "127.0.0.1:$desk_port" --osc-allow 192.0.2.0/24,fd00::/8 --dmx artnet://127.0.0.2/0 &
pid=$!
pids+=($pid)
expect_slot 1 0 "start with an allow-list"
for _ in 1 2 3 4 5; do
  send /kalvo/fader/1/1 i 255
  send /kalvo/lever/a/row i 1
  send /kalvo/lever/a i 255
  sleep 0.2
done
expect_slot 1 0 "a host not allowed changes nothing"
kill -0 "$pid" || { echo "the program ended"; exit 1; }
echo "OSC drove the desk and the wire; the subscriber heard the pointer; a host not allowed did nothing"
