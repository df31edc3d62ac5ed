#!/bin/bash
# Runs the OLA peer tests inside a network namespace of their own (olad's web
# server binds every address). Usage: OlaPeerTest.sh PATH/TO/ola_peer_tests
# Exit 77: cannot run here (not root, no namespaces, OLA not installed).
set -u
BIN=${1:?ola_peer_tests}
if [ "${KALVO_NETNS:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "skip: needs root for a network namespace"; exit 77; }
  command -v olad >/dev/null && command -v setpriv >/dev/null && command -v curl >/dev/null \
    || { echo "skip: olad, setpriv or curl not installed"; exit 77; }
  getent passwd olad >/dev/null || { echo "skip: no olad user"; exit 77; }
  unshare --net true 2>/dev/null || { echo "skip: no network namespaces here"; exit 77; }
  exec env KALVO_NETNS=1 unshare --net "$0" "$@"
fi
ip link set lo up
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
# olad's temporary config directory must be reachable for the olad user.
export TMPDIR=$WORK XDG_CONFIG_HOME=$WORK/config
"$BIN"
