#!/usr/bin/env bash
# The whole test run: setup, then each stage in turn, a workflow preset of
# CMakePresets.json (configure, build, every case with ctest -j): the Linux programs plain
# and under the sanitizers, the fuzz targets, the Windows builds with their Wine
# scenarios, the release and a person's own build. Each stage prints its time as it ends
# and leaves its cases in build/junit/STAGE.xml; the last line counts every case of every
# stage, a stage that left no results as one failed.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/logs build/junit
rm -f build/junit/*.xml
bash scripts/setup.sh tests >build/logs/setup.log 2>&1 || { tail -n 20 build/logs/setup.log; exit 1; }
source scripts/ccache.sh

# Wine runs the product where this kernel runs 32-bit code; elsewhere the x86_64 twin
# (win64) runs the scenarios under Wine and the product its share in a QEMU guest.
stages="native asan tsan fuzz win32"
/lib/ld-linux.so.2 --help >/dev/null 2>&1 || stages+=" win64"
stages+=" release plain"

passed=0 failed=0 skipped=0 failures=()
# count STAGE STATUS: adds the stage's cases from its JUnit file; a stage that failed
# with no failed case (its build, or no results) counts as one failed.
count() {
  local xml=build/junit/$1.xml tests=0 fails=0 skips=0
  [ -f "$xml" ] || { failures+=("$1: no results (see build/logs/$1.log)"); failed=$((failed + 1)); return; }
  read -r tests fails skips < <(python3 - "$xml" <<'PY'
import sys, xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
print(suite.get("tests"), suite.get("failures"), suite.get("skipped", "0"))
PY
  )
  passed=$((passed + tests - fails - skips)) failed=$((failed + fails)) skipped=$((skipped + skips))
  [ "$fails" -eq 0 ] || failures+=("$1: $fails of $tests failed")
  [ "$2" -eq 0 ] || [ "$fails" -gt 0 ] || { failures+=("$1: failed (see build/logs/$1.log)"); failed=$((failed + 1)); }
}

started=$SECONDS
for stage in $stages; do
  begun=$SECONDS
  cmake --workflow --preset "$stage" >"build/logs/$stage.log" 2>&1
  status=$?
  count "$stage" $status
  printf '%-8s %4d s  %s\n' "$stage" $((SECONDS - begun)) "$([ $status -eq 0 ] && echo ok || echo FAILED)"
  [ $status -eq 0 ] || grep -E '\*\*\*(Failed|Timeout|Exception)|^FAILED:|error:|Failure$' "build/logs/$stage.log" | tail -n 20
done
printf '%-8s %4d s\n' "all" $((SECONDS - started))
for f in "${failures[@]}"; do echo "FAILED: $f"; done
[ "$skipped" -eq 0 ] || echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
