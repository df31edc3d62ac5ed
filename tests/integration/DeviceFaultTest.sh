#!/bin/bash
# Runs the device fault tests in a network and mount namespace of their own:
# loopback only, and a resolv.conf that points at a name server on
# 127.0.0.1:53 that the tests run themselves and that never answers.
# Usage: DeviceFaultTest.sh PATH/TO/device_fault_tests
# Exit 77: cannot run here (not root, no namespaces).
set -u
BIN=${1:?device_fault_tests}
if [ "${KALVO_NETNS:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "skip: needs root for the namespaces"; exit 77; }
  unshare --net --mount true 2>/dev/null || { echo "skip: no network or mount namespaces here"; exit 77; }
  exec env KALVO_NETNS=1 unshare --net --mount --propagation private "$0" "$@"
fi
ip link set lo up
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
printf 'nameserver 127.0.0.1\noptions timeout:2 attempts:1\n' > "$WORK/resolv.conf"
mount --bind "$WORK/resolv.conf" /etc/resolv.conf || { echo "skip: cannot mount a resolv.conf"; exit 77; }
# A link whose far end is nobody: frames to 10.77.0.2 leave by kalvo0 while
# it is up (a fixed neighbour entry, so no address lookup can fail), and the
# network is unreachable while the tests hold it down.
ip link add kalvo0 type veth peer name kalvo1 && ip addr add 10.77.0.1/24 dev kalvo0 \
  && ip link set kalvo1 up && ip link set kalvo0 up \
  && ip neigh replace 10.77.0.2 lladdr 02:00:00:00:77:02 dev kalvo0 nud permanent \
  && export KALVO_VETH=kalvo0
KALVO_SILENT_DNS=1 "$BIN"
