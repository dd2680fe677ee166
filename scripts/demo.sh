#!/usr/bin/env bash
# The whole version-up against the simulated adapter, paced at the true line rate
# (about a minute and a half): sets up what is missing, builds, starts kt90rx-sim and
# runs kt90rx-downloader on its port.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh demo
# The programs alone, without the test suites, in a folder of their own.
KT90_BUILD_DIR=build/programs bash scripts/build.sh native -DKT90_TESTS=OFF >/dev/null
mkdir -p build/demo
rm -f build/demo/slave build/demo/report.json
build/programs/sim/kt90rx-sim --slave-file build/demo/slave --report build/demo/report.json \
  --expect-dir resources/firmware --timeout 600 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s build/demo/slave ] && break; sleep 0.05; done
port=$(cat build/demo/slave)
echo "Simulated adapter on $port"
status=0
build/programs/kt90rx-downloader --port "$port" --allow-stand-in || status=$?
kill "$sim"; wait "$sim" 2>/dev/null || true
trap - EXIT
echo
echo "The simulated adapter's report: build/demo/report.json"
grep -o '"ok": *[a-z]*' build/demo/report.json | head -n 1 || true
exit $status
