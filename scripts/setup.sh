#!/usr/bin/env bash
# Installs what building, running and testing Kalvo CF needs on Debian 12.
# Usage: scripts/setup.sh [run|test|bench]   (test adds the test-only packages;
# bench adds those too, and the peer program the load benchmark measures beside the desk)
set -euo pipefail
mode=${1:-run}

packages=(cmake ninja-build g++ pkg-config qt6-base-dev fonts-noto-cjk)
if [ "$mode" = test ] || [ "$mode" = bench ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth)
fi
# Extra package lists that other parts of the project need (one name a line).
lists=("$(dirname "$0")/packages-run.txt")
{ [ "$mode" = test ] || [ "$mode" = bench ]; } && lists+=("$(dirname "$0")/packages-test.txt")
[ "$mode" = bench ] && lists+=("$(dirname "$0")/packages-bench.txt")
for list in "${lists[@]}"; do
  [ -f "$list" ] && while read -r p; do [ -n "$p" ] && [ "${p#\#}" = "$p" ] && packages+=("$p"); done < "$list"
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  # Daemons that come with a package (a DMX server with network plugins)
  # must not start on install: a policy that refuses every service start
  # stands while apt runs, unless the machine already has one.
  policy=/usr/sbin/policy-rc.d
  made_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    made_policy=1
  fi
  DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || rc=$?
  [ -n "$made_policy" ] && $sudo rm -f "$policy"
  [ "${rc:-0}" -eq 0 ] || exit "$rc"
fi
