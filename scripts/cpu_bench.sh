#!/usr/bin/env bash
# What the Linux program costs the machine while it waits: wall time and CPU time (user +
# system, from /usr/bin/time) of three runs against the simulator: a whole version-up paced
# at the true line rate, a silent port (the user picked the wrong one: the check's waits
# and time-outs, then its box), and a loader that takes 3 s over each prompt, as a real
# adapter's erasing and programming can. Prints one line a run; about four minutes, with nothing else running.
#
# usage: scripts/cpu_bench.sh [DOWNLOADER]   (default build/native/kt90rx-downloader)
set -euo pipefail
cd "$(dirname "$0")/.."
downloader=${1:-build/native/kt90rx-downloader}
out=build/bench/cpu
mkdir -p "$out"

# run NAME SIMULATOR-OPTION...: one version-up against a simulator with those options.
run() {
  local name=$1
  shift
  rm -f "$out/$name.slave"
  build/native/sim/kt90rx-sim --slave-file "$out/$name.slave" --report "$out/$name.json" \
    --timeout 600 "$@" >/dev/null &
  local sim=$!
  for _ in $(seq 200); do [ -s "$out/$name.slave" ] && break; sleep 0.05; done
  /usr/bin/time -f '%e %U %S' -o "$out/$name.time" \
    "$downloader" --port "$(cat "$out/$name.slave")" --allow-stand-in </dev/null \
    >"$out/$name.log" 2>&1 || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  read -r wall user sys < <(tail -n 1 "$out/$name.time")
  awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-12s wall %7.2f s   cpu %6.2f s (user %.2f, system %.2f)\n", n, w, u + s, u, s }'
}

run paced
run silent --no-answer
run slow-loader --fast --prompt-delay 3000
