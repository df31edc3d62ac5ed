#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents and dependencies,
# lintian, the AppStream data and the desktop entry; then, with the package
# unpacked as the system's data folder, runs a build tree's program and the
# installed one: the installed entry must stay the handler of show files.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

deb=$("$src/scripts/package.sh" "$build" | tail -1)
[ -f "$deb" ] || fail "no package built"
echo "package: $deb"

# Contents: the program, its OLA module, its data and the documents, all under /usr.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/kalvo-cf
  ./usr/lib/x86_64-linux-gnu/kalvo-cf/kalvo-cf-ola.so
  ./usr/share/applications/kalvo-cf.desktop
  ./usr/share/mime/packages/kalvo-cf.xml
  ./usr/share/metainfo/org.kalvo.KalvoCF.metainfo.xml
  ./usr/share/man/man1/kalvo-cf.1.gz
  ./usr/share/doc/kalvo-cf/copyright
  ./usr/share/doc/kalvo-cf/changelog.gz
  ./usr/share/icons/hicolor/scalable/apps/kalvo-cf.svg
  ./usr/share/icons/hicolor/scalable/mimetypes/kalvo-cf-document.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kalvo-cf.png"
             "./usr/share/icons/hicolor/${size}x${size}/mimetypes/kalvo-cf-document.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
outside=$(grep -vE '^\./(usr/)?$|^\./usr/(bin|share|lib/x86_64-linux-gnu/kalvo-cf)/|^\./usr/lib/(x86_64-linux-gnu/)?$' <<<"$listing" || true)
[ -z "$outside" ] || fail "files outside /usr/bin, the program's library folder and /usr/share: $outside"

# Dependencies found by dpkg-shlibdeps from the program's libraries.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libc6 libqt6core6 libqt6widgets6 libola1; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib"
done

lintian --fail-on error --no-tag-display-limit "$deb" || fail "lintian reports errors"
# Built hardened and stripped as Debian builds its own packages; a private
# module is no shared library of the system (no ldconfig run for it).
tags=$(lintian --display-info --no-tag-display-limit "$deb" | grep -E 'hardening-|binary-has-unneeded-section|maintscript-calls-ldconfig' || true)
[ -z "$tags" ] || fail "lintian: $tags"

dpkg-deb -x "$deb" "$work/root"
# OLA's libraries are the module's alone: the program loads them only for an "ola://" device.
readelf -d "$work/root/usr/bin/kalvo-cf" | grep -q 'NEEDED.*libola' && fail "the program itself needs libola"
readelf -d "$work/root/usr/lib/x86_64-linux-gnu/kalvo-cf/kalvo-cf-ola.so" | grep -q 'NEEDED.*libola' || fail "the module lacks libola"
share=$work/root/usr/share
appstreamcli validate --no-net "$share/metainfo/org.kalvo.KalvoCF.metainfo.xml" || fail "AppStream data invalid"
desktop-file-validate "$share/applications/kalvo-cf.desktop" || fail "desktop entry invalid"
zcat "$share/man/man1/kalvo-cf.1.gz" | grep -q '^\.TH KALVO-CF 1' || fail "no manual page"

# The installed system as the unpacked package: its caches as a package's triggers make them.
update-desktop-database "$share/applications"
update-mime-database "$share/mime" >/dev/null
export HOME=$work/home XDG_DATA_HOME=$work/home/share XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_DIRS=$work/etc XDG_STATE_HOME=$work/home/state
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM


"$(dirname "$0")/../support/xvfb.sh" -s "-screen 0 1400x900x24" bash -euo pipefail -s "$build/app/kalvo-cf" "$work/root/usr/bin/kalvo-cf" "$share" <<'INNER'
built=$1 installed=$2 share=$3
# The desktop reads entries whose program it finds on the path.
fail() { echo "FAIL: $*"; exit 1; }
# Starts a program, waits until its main window is up, ends it.
run_once() {
  local data_dirs=$1 program=$2
  XDG_DATA_DIRS=$data_dirs "$program" --dmx loopback://1 &
  local pid=$! up=""
  for _ in $(seq 1 150); do
    xdotool search --onlyvisible --name '^Kalvo CF' >/dev/null 2>&1 && { up=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$up" ] || fail "no window from $program"
}
handler() { PATH=${installed%/*}:$PATH XDG_DATA_DIRS=$1 gio mime application/x-kalvocf-document 2>/dev/null | sed -n 1p; }
# A build tree's program registers nothing by itself; asked, it registers the
# type for the user.
run_once /usr/share "$built"
[ ! -e "$XDG_DATA_HOME/applications/kalvo-cf-user.desktop" ] || fail "a per-user entry nobody asked for"
XDG_DATA_DIRS=/usr/share "$built" --register-file-type || fail "--register-file-type failed"
[ -f "$XDG_DATA_HOME/applications/kalvo-cf-user.desktop" ] || fail "no per-user entry without an installed one"
# After installing, the installed program runs once: the installed entry is the handler.
run_once "$share:/usr/share" "$installed"
now=$(handler "$share:/usr/share")
echo "handler: $now"
grep -qF '“kalvo-cf.desktop”' <<<"$now" || grep -qE ': kalvo-cf\.desktop$' <<<"$now" || fail "the installed entry is not the handler"
[ ! -e "$XDG_DATA_HOME/applications/kalvo-cf-user.desktop" ] || fail "the per-user entry is still there"
INNER
echo "package: ok"
