#!/usr/bin/env bash
# Runs N drawn version-ups in the virtual world, seeds FIRST (default 1) onwards, spread
# over every core, and says each one that did not go as drawn (with its seed, to run it
# again alone: build/native/tests/virtual_soak SEED 1) and how many ran a minute.
# usage: scripts/soak.sh N [FIRST]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:?usage: scripts/soak.sh N [FIRST]}
first=${2:-1}
[ -f build/native/build.ninja ] || bash scripts/build.sh native >/dev/null
ninja -C build/native virtual_soak >/dev/null
cores=$(nproc)
share=$(((count + cores - 1) / cores))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
started=$SECONDS
for ((i = 0; i < cores; i++)); do
  from=$((first + i * share))
  left=$((first + count - from))
  [ "$left" -gt 0 ] || break
  [ "$left" -lt "$share" ] && share_here=$left || share_here=$share
  build/native/tests/virtual_soak "$from" "$share_here" >"$logs/$i" 2>&1 &
done
wait
cat "$logs"/*
# A run that ended without its closing line (a world that stopped on a deadlock) counts too.
failed=$(($(cat "$logs"/* | grep -c '^FAILED' || true) + $(grep -L ' failed$' "$logs"/* | wc -l)))
seconds=$((SECONDS - started))
echo "soak: $count runs in $seconds s ($((count * 60 / (seconds > 0 ? seconds : 1))) runs a minute), $failed failed"
[ "$failed" -eq 0 ]
