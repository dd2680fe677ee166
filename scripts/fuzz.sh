#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS (default 20) on a copy of its seed corpus.
# Prints one line per target; exits non-zero when a target finds a fault.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bash scripts/build.sh fuzz >/dev/null || { echo "fuzz: build failed"; exit 1; }
status=0
for target in reply prompt hex record; do
  work=$(mktemp -d)
  cp fuzz/corpus/$target/* "$work/"
  log=build/logs/fuzz-$target.log
  mkdir -p build/logs
  if build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=8192 \
       -artifact_prefix=build/logs/fuzz-$target- "$work" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs' "$log" | tail -n 1), no finding"
  else
    echo "fuzz_$target: FINDING, see $log"; tail -n 30 "$log"; status=1
  fi
  rm -rf "$work"
done
exit $status
