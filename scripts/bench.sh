#!/usr/bin/env bash
# Prints the benchmark figures and writes them, with this command, to docs/benchmarks.md:
# streaming speed into the unpaced simulator, the latency of the answers to the loader's
# prompts, a whole version-up against the simulator paced at the true line rate (wall time
# against its floor, CPU time, peak memory), the programs' sizes, and controls that show what
# the machine itself costs with nothing of the tool involved. About 45 minutes,
# most of it the prompt latency's uploads with their mandated pauses. Run nothing else
# meanwhile: the tool's waits spin on a whole core each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh native >/dev/null
bash scripts/build.sh win32 >/dev/null
out=build/bench
mkdir -p "$out"

stream=$(build/native/bench/stream_bench 5)
latency=$(build/native/bench/prompt_bench 1000)
wake=$(build/native/bench/pty_wake_bench 300)
echo_trips=$(build/native/bench/pty_echo_bench 1000)
gaps=$(build/native/bench/cpu_gap_bench 20)

build/native/sim/kt90rx-sim --slave-file "$out/slave" --report "$out/report.json" \
  --expect-dir resources/firmware --timeout 600 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/slave" ] && break; sleep 0.05; done
/usr/bin/time -f '%e %U %S %M' -o "$out/time" \
  build/native/kt90rx-downloader --port "$(cat "$out/slave")" --allow-stand-in >"$out/run.log" 2>&1
kill $sim; wait $sim 2>/dev/null || true
trap - EXIT
read -r wall user sys rss <"$out/time"

# The floor: every image byte but the line feeds on the wire at 11520 bytes/s, plus the
# pauses and timers the version-up mandates: 800 ms busy pause, three 1000 ms steps,
# thirteen 1000 ms pauses after the loader's prompts, the window's 3000 ms and 1000 ms,
# 1000 + 2000 ms before the final check and 100 ms after it.
image_bytes=$(cat resources/firmware/UDATA?.hex | wc -c)
line_feeds=$(cat resources/firmware/UDATA?.hex | wc -l)
floor=$(awk -v b="$image_bytes" -v l="$line_feeds" 'BEGIN { printf "%.1f", (b - l) / 11520 + 0.8 + 3 + 13 + 4 + 3 + 0.1 }')
over=$(awk -v w="$wall" -v f="$floor" 'BEGIN { printf "%.1f", (w - f) / f * 100 }')
linux_size=$(stat -c %s build/native/kt90rx-downloader)
exe_size=$(stat -c %s build/win32/kt90rx-downloader.exe)
report_ok=$(grep -o '"ok": *[a-z]*' "$out/report.json" | head -n 1)

{
  echo "# Benchmarks"
  echo
  echo "Measured $(date -u +%Y-%m-%d) on this project's machine (2 cores). Reproduce with \`bash scripts/bench.sh\`."
  echo
  echo "## Streaming (engine and serial link into \`kt90rx-sim --fast\` over a pseudo-terminal)"
  echo
  echo "Goal: at least 100 x the 115200 bps line rate (11520 bytes/s)."
  echo
  echo '```'
  echo "$stream"
  echo '```'
  echo
  echo "## Prompt latency"
  echo
  echo "From the simulator writing a loader prompt's last byte to the tool's answer reaching it,"
  echo "over whole uploads into \`kt90rx-sim --fast --prompt-delay 1100\`: the loader holds each"
  echo "prompt back a little longer than the tool's mandated 1000 ms pause after an answer, so"
  echo "every prompt arrives while the tool waits for it. The upload request is answered by the"
  echo "first image line after the mandated 1000 ms pause; its figure is what lies beyond it."
  echo "Goal: 99th percentile at most 1 ms."
  echo
  echo '```'
  echo "$latency"
  echo '```'
  echo
  echo "The upload request's answer follows a second in which the tool and the simulator both"
  echo "sit idle. What a byte through a pseudo-terminal costs after such a pause, with nothing"
  echo "of the tool involved (\`pty_wake_bench\`: one byte written after an idle pause, timed"
  echo "to its arrival on the other side), shows how much of that tail is the machine waking:"
  echo
  echo '```'
  echo "$wake"
  echo '```'
  echo
  echo "The erase and select questions are answered at once; their tail is the machine's as"
  echo "well. The answer is written by the engine on the core its specified wait spins on; the"
  echo "kernel's pseudo-terminal work for it then runs on the other core, which has just gone"
  echo "idle, and a virtual core takes a while to wake. The same round trip with nothing of the"
  echo "tool in it (\`pty_echo_bench\`): answered at once by a thread waiting in poll(), alone or"
  echo "beside a spinning core, and in the tool's shape, read by a thread waiting in poll() and"
  echo "answered by a thread spinning on the other core. Its tail, like the tool's, varies a"
  echo "good deal from run to run on this machine:"
  echo
  echo '```'
  echo "$echo_trips"
  echo '```'
  echo
  echo "On top of that the host takes the cores away now and then, whatever runs on them"
  echo "(\`cpu_gap_bench\`: threads spin reading the clock and count the gaps in which they"
  echo "did not run):"
  echo
  echo '```'
  echo "$gaps"
  echo '```'
  echo
  echo "## A whole version-up against the simulator paced at the true line rate"
  echo
  echo "| figure | value |"
  echo "|---|---|"
  echo "| wall time | $wall s |"
  echo "| floor (bytes on the wire at 11520 bytes/s + mandated pauses and timers) | $floor s |"
  echo "| over the floor | $over % (goal: within 1 %) |"
  echo "| CPU time of the tool | user $user s, system $sys s |"
  echo "| peak memory (max RSS) | $rss KiB |"
  echo "| simulator's verdict | $report_ok |"
  echo
  echo "The floor counts the wire time and the timers one after the other; in a real run the"
  echo "last bytes (up to ~20 KB the line still holds) drain while the upload window's closing"
  echo "timers already run, so a run can come in slightly under it."
  echo
  echo "## Sizes"
  echo
  echo "| program | bytes |"
  echo "|---|---|"
  echo "| build/native/kt90rx-downloader (RelWithDebInfo) | $linux_size |"
  echo "| build/win32/kt90rx-downloader.exe (static, i686) | $exe_size |"
} | tee docs/benchmarks.md
