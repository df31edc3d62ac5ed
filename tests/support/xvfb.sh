#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and returns its status.
# Xvfb chooses a free display number itself (-displayfd) and reports it once
# it accepts connections, so servers started side by side never contend for
# one number; it does not reset when its last client leaves, so a program
# started right after another has ended finds it ready.
# Usage: xvfb.sh [-s "SERVER ARGS"] COMMAND [ARGS...]
set -euo pipefail
server_args="-screen 0 1400x900x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
dir=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
display=""
read -r display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
