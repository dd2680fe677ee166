#!/usr/bin/env bash
# Takes the pictures of the Windows program in docs/ again: the main window after a
# completed version-up and the upload window at its end, under Wine at 96 DPI (the ones
# the README shows) and at 144 DPI (Windows' 150 %; *-144dpi.png), from the end-to-end
# scenarios that leave them. Needs the native simulator and a Windows build:
#   bash scripts/build.sh native && bash scripts/build.sh win64
#   bash scripts/screenshots.sh [EXE_DIR]     (default build/win64; about 2.5 min)
# Nothing is copied when a scenario fails.
set -euo pipefail
cd "$(dirname "$0")/.."
exe_dir=${1:-build/win64}
for dpi in 96 144; do
  out=build/screenshots-$dpi
  rm -f "$out"/*.png
  /usr/bin/python3 tests/wine/scenarios.py --exe-dir "$exe_dir" --sim build/native/sim/kt90rx-sim \
    --firmware resources/firmware --out "$out" --dpi "$dpi" happy_path auto_close
  suffix=-${dpi}dpi
  [ "$dpi" = 96 ] && suffix=
  cp "$out/main-window.png" "docs/main-window$suffix.png"
  cp "$out/upload-window.png" "docs/upload-window$suffix.png"
done
