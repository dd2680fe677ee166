#!/usr/bin/env bash
# One whole version-up against the simulator paced at the true line rate, timed from
# outside: writes OUT/time ("wall user system maxrss"), OUT/run.log, OUT/report.json, and
# prints the floor such a run cannot beat.
#
# usage: scripts/paced_run.sh DOWNLOADER OUT plain|uart-model [ARGUMENT...]
#   uart-model  run the program with the preloaded model of a real serial driver
#               (tests/uart_model): drains cost the queued bytes' wire time in whole 4 ms
#               ticks; its counts of writes and drains go to OUT/model-counts
#   ARGUMENT    further arguments for the program
set -euo pipefail
cd "$(dirname "$0")/.."
downloader=$1
out=$2
model=$3
shift 3
mkdir -p "$out"
rm -f "$out/slave" "$out/model-counts"

build/native/sim/kt90rx-sim --slave-file "$out/slave" --report "$out/report.json" \
  --expect-dir resources/firmware --timeout 600 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/slave" ] && break; sleep 0.05; done
port=$(cat "$out/slave")
preload=()
if [ "$model" = uart-model ]; then
  port=/dev/ttyKTmodel0
  preload=(env LD_PRELOAD="$PWD/build/native/tests/libuart_driver_model.so"
    KT90_MODEL_DEVICE="$port" KT90_MODEL_TARGET="$(cat "$out/slave")" KT90_MODEL_CARRIER=1
    KT90_MODEL_COUNTS="$out/model-counts")
fi
/usr/bin/time -f '%e %U %S %M' -o "$out/time" \
  "${preload[@]}" "$downloader" --port "$port" "$@" >"$out/run.log" 2>&1 || true
kill $sim; wait $sim 2>/dev/null || true
trap - EXIT

# The floor: every image byte but the line feeds on the wire at 11520 bytes/s, plus the
# pauses and timers the version-up mandates: 800 ms busy pause, three 1000 ms steps,
# thirteen 1000 ms pauses after the loader's prompts, the window's 3000 ms and 1000 ms,
# 1000 + 2000 ms before the final check and 100 ms after it.
image_bytes=$(cat resources/firmware/UDATA?.hex | wc -c)
line_feeds=$(cat resources/firmware/UDATA?.hex | wc -l)
awk -v b="$image_bytes" -v l="$line_feeds" 'BEGIN { printf "%.1f\n", (b - l) / 11520 + 0.8 + 3 + 13 + 4 + 3 + 0.1 }'
