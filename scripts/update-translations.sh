#!/usr/bin/env bash
# Collects every translatable text of the program into the English catalogue
# (res/translations/kalvo-cf_en.ts); new texts arrive untranslated, texts no
# longer in the sources are dropped. Translate them in the .ts (Qt Linguist
# or an editor); the build compiles it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=$(command -v lupdate6 || command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
cd "$root"
dirs=()
for d in app console control desk drmx output platform remote show web windows; do [ -d "$d" ] && dirs+=("$d"); done
"$lupdate" -silent -locations none -no-obsolete -source-language ja_JP -target-language en_US \
  -I "$root" "${dirs[@]}" -ts res/translations/kalvo-cf_en.ts
