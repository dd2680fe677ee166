#!/usr/bin/env bash
# Prints the benchmark figures and writes them, with this command, to
# docs/benchmarks-measured.md, a page of its own that each run writes whole (docs/benchmarks.md,
# which keeps the figures with their history by hand, links to it):
# streaming speed into the unpaced simulator, the latency of the answers to the loader's
# prompts, a whole version-up against the simulator paced at the true line rate (wall time
# against its floor, CPU time, peak memory), the same two with the conversation traced
# (--trace), the programs' sizes, and controls that show what
# the machine itself costs with nothing of the tool involved. About 45 minutes,
# most of it the prompt latency's uploads with their mandated pauses. Run nothing else
# meanwhile: the figures are the machine's as much as the tool's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh native >/dev/null
bash scripts/build.sh win32 >/dev/null
out=build/bench
mkdir -p "$out"

stream=$(build/native/bench/stream_bench 5)
stream_traced=$(build/native/bench/stream_bench 5 "$out/stream.trace")
latency=$(build/native/bench/prompt_bench 1000)
wake=$(build/native/bench/pty_wake_bench 300)
echo_trips=$(build/native/bench/pty_echo_bench 1000)
gaps=$(build/native/bench/cpu_gap_bench 20)

floor=$(bash scripts/paced_run.sh build/native/kt90rx-downloader "$out/plain" plain --allow-stand-in)
read -r wall user sys rss <"$out/plain/time"
verdict() { grep -o '"ok": *[a-z]*' "$1" | head -n 1 | sed 's/.*: *//'; }
report_ok=$(verdict "$out/plain/report.json")
bash scripts/paced_run.sh build/native/kt90rx-downloader "$out/traced" plain \
  --allow-stand-in --trace "$out/paced.trace" >/dev/null
read -r twall tuser tsys trss <"$out/traced/time"
treport_ok=$(verdict "$out/traced/report.json")
trace_lines=$(wc -l <"$out/paced.trace")
trace_bytes=$(stat -c %s "$out/paced.trace")
bash scripts/paced_run.sh build/native/kt90rx-downloader "$out/model" uart-model --allow-stand-in >/dev/null
read -r model_wall model_user model_sys model_rss <"$out/model/time"
model_over=$(awk -v w="$model_wall" -v f="$floor" 'BEGIN { printf "%.1f", (w - f) / f * 100 }')
model_counts=$(cat "$out/model/model-counts")
model_ok=$(verdict "$out/model/report.json")
over=$(awk -v w="$wall" -v f="$floor" 'BEGIN { printf "%.1f", (w - f) / f * 100 }')
linux_size=$(stat -c %s build/native/kt90rx-downloader)
exe_size=$(stat -c %s build/win32/kt90rx-downloader.exe)
traced_over=$(awk -v t="$twall" -v w="$wall" 'BEGIN { printf "%+.2f", (t - w) / w * 100 }')

{
  echo "# Benchmarks as last measured"
  echo
  echo "Measured $(date -u +%Y-%m-%d) on this project's machine (2 cores). Reproduce with \`bash scripts/bench.sh\`,"
  echo "which writes this page whole; the figures kept with their history are in [benchmarks.md](benchmarks.md)."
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
  echo "well. The answer is written by the engine once the reader has woken it; the kernel's"
  echo "pseudo-terminal work for it may then run on a core that has just gone idle, and a"
  echo "virtual core takes a while to wake. The same round trip with nothing of the"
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
  echo "| simulator's verdict | ok: $report_ok |"
  echo
  echo "The floor counts the wire time and the timers one after the other; in a real run the"
  echo "last bytes (up to ~20 KB the line still holds) drain while the upload window's closing"
  echo "timers already run, so a run can come in slightly under it."
  echo
  echo "## The same run on a real serial driver's terms"
  echo
  echo "A pseudo-terminal drains at once; a UART or USB serial driver waits for \"sent\" in"
  echo "scheduler ticks. The same paced run with the program's drains priced by a preloaded"
  echo "model of such a driver (\`tests/uart_model\`: a drain costs the queued bytes' wire time"
  echo "at the port's speed, rounded up to whole 4 ms ticks; \`scripts/paced_run.sh"
  echo "build/native/kt90rx-downloader OUT uart-model\`). Goal: within 1 % of the floor."
  echo
  echo "| figure | value |"
  echo "|---|---|"
  echo "| wall time | $model_wall s |"
  echo "| over the floor ($floor s) | $model_over % |"
  echo "| simulator's verdict | ok: $model_ok |"
  echo
  echo "What the program asked of the driver over the whole run (one upload):"
  echo
  echo '```'
  echo "$model_counts"
  echo '```'
  echo
  cat docs/uart-model-before.md
  echo
  echo "## The conversation traced (\`--trace\`)"
  echo
  echo "Goal: the streaming figure and the whole paced run with the trace on within 1 % of the"
  echo "same without. The serial threads only copy each chunk into a buffer; a thread of the"
  echo "trace's own formats and writes it every 20 ms."
  echo
  echo "Streaming, trace on (compare with the figures without it above):"
  echo
  echo '```'
  echo "$stream_traced"
  echo '```'
  echo
  echo "| whole paced version-up | trace off | trace on |"
  echo "|---|---|---|"
  echo "| wall time | $wall s | $twall s ($traced_over %) |"
  echo "| CPU time of the tool | user $user s, system $sys s | user $tuser s, system $tsys s |"
  echo "| peak memory (max RSS) | $rss KiB | $trss KiB |"
  echo "| simulator's verdict | ok: $report_ok | ok: $treport_ok |"
  echo "| trace file | | $trace_lines lines, $trace_bytes bytes |"
  echo
  echo "## Sizes"
  echo
  echo "| program | bytes |"
  echo "|---|---|"
  echo "| build/native/kt90rx-downloader (RelWithDebInfo) | $linux_size |"
  echo "| build/win32/kt90rx-downloader.exe (static, i686) | $exe_size |"
} | tee docs/benchmarks-measured.md
