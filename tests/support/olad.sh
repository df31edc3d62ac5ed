# olad as a test peer, for the tests that run it: sourced, not run.

# olad_require [COMMAND...]: exits 77 (cannot run here) unless this runs as
# root with network namespaces, olad and its user, curl, setpriv and the
# commands named.
olad_require() {
  [ "$(id -u)" = 0 ] || { echo "skip: needs root for network namespaces"; exit 77; }
  local c
  for c in olad curl setpriv "$@"; do
    command -v "$c" >/dev/null || { echo "skip: $c not installed"; exit 77; }
  done
  id olad >/dev/null 2>&1 || { echo "skip: no olad user"; exit 77; }
  unshare --net true 2>/dev/null || { echo "skip: no network namespaces here"; exit 77; }
}

# olad_config DIR [PLUGIN...]: a configuration folder in which every plugin
# is off but those named; each of them still needs its own ola-NAME.conf.
olad_config() {
  local dir=$1 p
  shift
  mkdir -p "$dir"
  for p in artnet dmx4linux dummy e131 espnet ftdidmx gpio karate kinet milinst nanoleaf opendmx \
           openpixelcontrol osc pathport renard sandnet shownet spi stageprofi uartdmx usbdmx usbserial; do
    case " $* " in
      *" $p "*) ;;
      *) echo "enabled = false" > "$dir/ola-$p.conf" ;;
    esac
  done
}

# olad_start DIR LOG [LEVEL]: olad with the configuration in DIR, run as the
# olad user and logging to LOG; OLAD holds its id. Returns once olad answers
# on its RPC port (every ola_* tool would start an olad of its own before).
olad_start() {
  chown -R olad: "$1"
  setpriv --reuid=olad --regid=olad --init-groups \
    olad -c "$1" -l "${3:-3}" --no-register-with-dns-sd --no-http-quit >> "$2" 2>&1 &
  OLAD=$!
  local i
  for i in $(seq 500); do (exec 3<>/dev/tcp/127.0.0.1/9010) 2>/dev/null && break; sleep 0.01; done
}

# olad_cleanup: for `trap olad_cleanup EXIT`; ends the desk ($DESK) and olad
# ($OLAD) that the test started, by their ids, and removes $WORK.
olad_cleanup() {
  [ -n "${DESK:-}" ] && kill -TERM "$DESK" 2>/dev/null && wait "$DESK" 2>/dev/null
  [ -n "${OLAD:-}" ] && kill -TERM "$OLAD" 2>/dev/null && wait "$OLAD" 2>/dev/null
  rm -rf "$WORK"
}
