#!/usr/bin/env bash
# The station's goal: N paced simulated adapters (default 16) updated by one station.
# Prints each adapter's run against the 74.5 s floor of a paced version-up, and the
# station's own CPU time (its children's excluded) as a share of one core.
#
# usage: scripts/station_bench.sh [N] [BUILD_DIR]   (BUILD_DIR default build/native)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-16}
build=${2:-build/native}
work=$(mktemp -d /tmp/kt90-station-bench-XXXXXX)
sims=()
stop_sims() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_sims EXIT
for i in $(seq 1 "$count"); do
  "$build/sim/kt90rx-sim" --slave-file "$work/$i.slave" --report "$work/$i.json" \
    --expect-dir resources/firmware --expect-final-check --timeout 600 \
    </dev/null >"$work/$i.log" 2>&1 &
  sims+=($!)
done
ports=()
for i in $(seq 1 "$count"); do
  for _ in $(seq 1 100); do [ -s "$work/$i.slave" ] && break; sleep 0.1; done
  ports+=("$(cat "$work/$i.slave")")
done
# The station runs under a small Python parent that waits for its end without reaping
# it: a zombie still holds its own CPU times (its children's apart) in /proc.
read -r started ended ticks status < <(python3 - "$build/kt90rx-downloader" "$work" "${ports[@]}" <<'PY'
import os, sys, time
program, work, ports = sys.argv[1], sys.argv[2], sys.argv[3:]
started = time.time()
pid = os.fork()
if pid == 0:
    out = os.open(os.path.join(work, "station.log"), os.O_WRONLY | os.O_CREAT, 0o644)
    os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
    os.dup2(out, 1)
    os.dup2(out, 2)
    os.execv(program, [program, "--station", *ports, "--allow-stand-in",
                       "--report", os.path.join(work, "report.jsonl")])
os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
ended = time.time()
fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
ticks = int(fields[11]) + int(fields[12])  # utime and stime, the process's own
_, status = os.waitpid(pid, 0)
print(started, ended, ticks, os.waitstatus_to_exitcode(status))
PY
)
stop_sims
trap - EXIT
python3 - "$work" "$count" "$started" "$ended" "$ticks" "$(getconf CLK_TCK)" "$status" <<'PY'
import json, os, sys
work, count, started, ended, ticks, hz, status = sys.argv[1:]
count = int(count)
wall = float(ended) - float(started)
records = [json.loads(line) for line in open(os.path.join(work, "report.jsonl"))]
runs = [r["seconds"] for r in records if r["type"] == "adapter" and r["seconds"] is not None]
completed = sum(1 for r in records if r["type"] == "adapter" and r["outcome"] == "completed")
ok = sum(1 for i in range(1, count + 1)
         if json.load(open(os.path.join(work, f"{i}.json"))).get("ok") is True)
cpu = int(ticks) / int(hz)
floor, goal = 74.5, 1.01 * 74.5
print(f"adapters: {count}, completed: {completed}, simulator reports ok: {ok}, station exit {status}")
print(f"each adapter's run: {min(runs):.2f} .. {max(runs):.2f} s "
      f"(floor {floor} s, goal <= {goal:.2f} s: {'met' if max(runs) <= goal else 'NOT met'})")
print(f"station process: {cpu:.2f} s of CPU in {wall:.1f} s = {100 * cpu / wall:.2f} % of one core "
      f"(goal <= 2 %: {'met' if 100 * cpu / wall <= 2 else 'NOT met'})")
print(f"cores: {os.cpu_count()}, load average at the end: {os.getloadavg()[0]:.2f}")
PY
rm -rf "$work"
