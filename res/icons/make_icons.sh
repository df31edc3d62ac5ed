#!/usr/bin/env bash
# Renders the installed icon sizes from the two SVG drawings (needs rsvg-convert).
# The PNGs are committed; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}"
  for name in kalvo-cf kalvo-cf-document; do
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "hicolor/${size}x${size}/$name.png"
  done
done
