#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS (default 20) on a copy of its seed corpus, two at
# a time (one a core). Prints one line per target; exits non-zero when a target finds a
# fault.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bash scripts/build.sh fuzz >/dev/null || { echo "fuzz: build failed"; exit 1; }
mkdir -p build/logs

# fuzz_one TARGET: its line goes to build/logs/fuzz-TARGET.result; non-zero on a finding.
fuzz_one() {
  local target=$1 work log=build/logs/fuzz-$1.log result=build/logs/fuzz-$1.result
  work=$(mktemp -d)
  cp fuzz/corpus/$target/* "$work/"
  if build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=8192 \
       -artifact_prefix=build/logs/fuzz-$target- "$work" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs' "$log" | tail -n 1), no finding" >"$result"
  else
    { echo "fuzz_$target: FINDING, see $log"; tail -n 30 "$log"; } >"$result"
  fi
  rm -rf "$work"
}

status=0
for pair in "reply prompt" "hex record" "conversation"; do
  for target in $pair; do fuzz_one "$target" & done
  wait
  for target in $pair; do
    cat "build/logs/fuzz-$target.result"
    grep -q 'no finding' "build/logs/fuzz-$target.result" || status=1
  done
done
exit $status
