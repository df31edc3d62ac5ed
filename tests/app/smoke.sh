#!/usr/bin/env bash
# Starts the real program in a virtual X display: the main window must come up
# with its caption and the desk's size, a screenshot is kept, and a show given
# on the command line that does not exist must end the program with status 1
# (its message box is closed with Enter). Off-screen, a show that is no
# regular file ends it at once, and thousands of bad device strings are
# named on stderr up to a bound.
# Usage: smoke.sh PATH/TO/kalvo-cf OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/share XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
export XDG_STATE_HOME=$work/state
# Each run here is a first start: the runs before it end with a kill, and
# their stage would come back (with a note in the caption) instead.
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# --help answers without any display.
help=$(env -u DISPLAY "$program" --help)
grep -qF 'artnet://HOST[:PORT]/PORTADDRESS' <<<"$help" || { echo "--help does not list the device forms"; exit 1; }
# So do --version and a wrong option: the usage on stderr, status 2.
version=$(env -u DISPLAY "$program" --version)
grep -qE '^Kalvo CF [0-9]' <<<"$version" || { echo "--version printed '$version'"; exit 1; }
status=0
wrong=$(env -u DISPLAY "$program" --dmx loopback://1 --no-such-option 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || { echo "status $status for an unknown option, expected 2"; exit 1; }
grep -qF -- '--no-such-option' <<<"$wrong" && grep -qF 'kalvo-cf [--dmx DEVICE' <<<"$wrong" ||
  { echo "an unknown option is not named with the usage: $wrong"; exit 1; }

# Under the off-screen platform no one sees a window: a show that is not a
# regular file (a FIFO, a folder) ends the program at once with status 1 and
# the reason on stderr, never waiting behind a message box (124: it waited).
mkfifo "$work/fifo.kalvo"
mkdir "$work/folder.kalvo"
for show in "$work/fifo.kalvo" "$work/folder.kalvo"; do
  status=0
  err=$(QT_QPA_PLATFORM=offscreen timeout 60 "$program" --dmx loopback://1 "$show" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || { echo "status $status for $show under offscreen, expected 1"; exit 1; }
  grep -qF "kalvo-cf: $show を開けません。 通常のファイルではありません" <<<"$err" ||
    { echo "no reason on stderr for $show: $err"; exit 1; }
done
# Thousands of bad device strings: stderr names the first 100 and counts the
# rest, and the good device goes live.
bad=()
for i in $(seq 1 5000); do bad+=(--dmx "bad$i://x"); done
QT_QPA_PLATFORM=offscreen "$program" --dmx loopback://1 "${bad[@]}" 2>"$work/many-bad.log" &
pid=$!
for _ in $(seq 1 300); do
  grep -qsF "kalvo-cf: loopback://1: 出力中" "$work/many-bad.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
grep -qF "kalvo-cf: loopback://1: 出力中" "$work/many-bad.log" || { echo "no output with 5,000 bad strings"; head "$work/many-bad.log"; exit 1; }
named=$(grep -c '^kalvo-cf: DMX機器の指定 "bad' "$work/many-bad.log" || true)
[ "$named" -eq 100 ] || { echo "$named bad strings named on stderr, expected 100"; exit 1; }
grep -qE '^kalvo-cf: ほかに 4,?900 件、使えない指定があります。$' "$work/many-bad.log" ||
  { echo "the rest are not counted on stderr"; tail -3 "$work/many-bad.log"; exit 1; }

"$(dirname "$0")/../support/xvfb.sh" -s "-screen 0 1400x900x24" bash -s "$program" "$out" <<'INNER'
set -euo pipefail
program=$1
out=$2
title="Kalvo CF 3段プリセット for DoctorMX - 無題"
rm -rf "$XDG_STATE_HOME"
"$program" --dmx loopback://1 &
pid=$!
geometry=""
for _ in $(seq 1 100); do
  geometry=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | grep -oE '[0-9]+x[0-9]+\+' | head -1 || true)
  [ -n "$geometry" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared"; exit 1; }
  sleep 0.2
done
[ -n "$geometry" ] || { echo "no window titled '$title'"; kill "$pid"; exit 1; }
sleep 1
import -window root "$out/kalvo-cf.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
width=${geometry%%x*}
height=${geometry#*x}; height=${height%+}
echo "window: ${width}x${height}"
# The client area is the desk (1190 wide) with the master section (140) beside
# it, 664 high below the menu bar.
[ "$width" -eq 1330 ] || { echo "width $width, expected 1330"; exit 1; }
[ "$height" -gt 664 ] && [ "$height" -lt 720 ] || { echo "height $height, expected 664 plus the menu bar"; exit 1; }

# Waits for a line in a log; fails with the log.
expect_log() {
  for _ in $(seq 1 60); do grep -qF -- "$2" "$1" && return 0; sleep 0.05; done
  echo "'$2' not in the log:"; cat "$1"; exit 1
}

# No interface: the status line says "no output" within 3 s.
rm -rf "$XDG_STATE_HOME"
"$program" 2>"$out/no-device.log" &
pid=$!
expect_log "$out/no-device.log" "kalvo-cf: DMX出力: 出力なし"
expect_log "$out/no-device.log" "kalvo-cf: usbpro://auto: 機器が見つかりません"
sleep 0.5
import -window root "$out/kalvo-cf-no-device.png"
kill "$pid"; wait "$pid" 2>/dev/null || true

# Bad device strings at start: one message box names them all; the good
# device works all the same.
long=$(printf 'artnet://%010000d/0' 0)
rm -rf "$XDG_STATE_HOME"
"$program" --dmx loopback://1 --dmx bad://x --dmx "$long" --dmx "$(printf 'sacn://a\tb/1')" 2>"$out/bad-device.log" &
pid=$!
box=""
for _ in $(seq 1 100); do
  box=$(xdotool search --onlyvisible --name '^Kalvo CF$' 2>/dev/null | head -1 || true)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended on bad device strings"; cat "$out/bad-device.log"; exit 1; }
  sleep 0.2
done
[ -n "$box" ] || { echo "no message box for bad device strings"; kill "$pid"; exit 1; }
expect_log "$out/bad-device.log" "kalvo-cf: loopback://1: 出力中"
[ "$(xdotool search --onlyvisible --name '^Kalvo CF$' | wc -l)" -eq 1 ] || { echo "more than one message box"; exit 1; }
sleep 0.5
import -window root "$out/kalvo-cf-bad-devices.png"
kill "$pid"; wait "$pid" 2>/dev/null || true

# A show that cannot be opened: reported, then status 1. After "--" a name
# that starts with a dash is a show, not an option. (The runs above ended
# with a kill.)
rm -rf "$XDG_STATE_HOME"
(cd "$HOME" && exec "$program" --dmx loopback://1 -- -missing.kalvo) &
pid=$!
box=""
for _ in $(seq 1 100); do
  box=$(xdotool search --onlyvisible --name '^Kalvo CF$' 2>/dev/null | head -1 || true)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$box" ] || { echo "no message box for the failed open"; kill "$pid" 2>/dev/null; exit 1; }
sleep 0.5
import -window root "$out/kalvo-cf-open-failed.png"
xdotool windowfocus --sync "$box" key Return
status=0
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo "the failed open did not end the program"; exit 1; fi
wait "$pid" || status=$?
[ "$status" -eq 1 ] || { echo "status $status after a failed open, expected 1"; exit 1; }
echo "smoke: ok"
INNER
