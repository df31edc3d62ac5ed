#!/usr/bin/env bash
# The real program in a virtual X display, in each language: the system
# locale chooses, the menu's stored choice and --lang override it. Checked on
# the main window's caption, a dialog's caption and --help.
# Usage: language.sh PATH/TO/kalvo-cf
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/share XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
export XDG_STATE_HOME=$work/state
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
settings="$XDG_CONFIG_HOME/Kalvo Project/Kalvo CF.conf"

ja_caption="Kalvo CF 3段プリセット for DoctorMX - 無題"
en_caption="Kalvo CF Three-Scene Preset for DoctorMX - Untitled"
# LANG | stored menu choice | option | language expected
cases=(
  "en_US.UTF-8||-|en"
  "ja_JP.UTF-8||-|ja"
  "en_US.UTF-8||--lang ja|ja"
  "ja_JP.UTF-8||--lang=en|en"
  "ja_JP.UTF-8|en|-|en"
  "en_US.UTF-8|en|--lang ja|ja"
)

for c in "${cases[@]}"; do
  IFS='|' read -r lang stored option expected <<<"$c"
  # Each start is a first start: no settings, and no stage of a desk the
  # previous case ended with a kill.
  rm -rf "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
  if [ -n "$stored" ]; then
    mkdir -p "$(dirname "$settings")"
    printf '[General]\nLanguage=%s\n' "$stored" >"$settings"
  fi
  args=()
  [ "$option" = - ] || read -r -a args <<<"$option"
  echo "== LANG=$lang stored=${stored:-none} ${args[*]:-}: $expected"

  help=$(env -u DISPLAY LANG="$lang" "$program" "${args[@]}" --help)
  if [ "$expected" = en ]; then want="A DMX output device"; else want="DMX出力機器"; fi
  grep -qF "$want" <<<"$help" || { echo "--help is not in '$expected'"; exit 1; }

  if [ "$expected" = en ]; then caption=$en_caption about="About KalvoCF"; else caption=$ja_caption about="バージョン情報 KalvoCF"; fi
  # The X tools read captions in a locale the machine has; only the program gets LANG.
  LANG=C.UTF-8 "$(dirname "$0")/../support/xvfb.sh" -s "-screen 0 1400x900x24" bash -s "$program" "$lang" "$caption" "$about" "${args[@]}" <<'INNER'
set -euo pipefail
program=$1 lang=$2 caption=$3 about=$4
shift 4
LANG=$lang "$program" --dmx loopback://1 "$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for() {  # a visible window with exactly this caption
  for _ in $(seq 1 100); do
    w=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": (" | awk '{print $1}' | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
main=$(wait_for "$caption") || { echo "no main window titled '$caption'"; xwininfo -root -tree | grep -F '"' | head; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$main" key alt+h
sleep 0.5
xdotool key a
wait_for "$about" >/dev/null || { echo "no dialog titled '$about'"; xwininfo -root -tree | grep -F '"' | head; exit 1; }
echo "caption and dialog: ok"
INNER
done
echo "language: ok"
