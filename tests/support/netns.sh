#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with only loopback up (and
# a multicast route on it, for sACN), so that what it binds and sends never
# meets another run on this machine, nor another test of the same run. As
# root the namespace is made directly; otherwise a user namespace goes with
# it, where the system allows one; where neither can be had the command runs
# as it is (its ports may then be shared with others).
# Usage: netns.sh COMMAND [ARGS...]
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net "$0" --inside "$@"
  elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net "$0" --inside "$@"
  fi
  exec "$@"
fi
shift
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo 2>/dev/null || true
export KALVO_TEST_NETNS=1
exec "$@"
