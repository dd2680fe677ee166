#!/usr/bin/env bash
# The whole test run: setup, the native build, then every stage at once, each a workflow
# preset of CMakePresets.json (configure, build, every case with ctest): the Linux programs
# plain and under the sanitizers, the fuzz targets, the Windows builds with their Wine
# scenarios, the release and a person's own build. The Windows builds check their images
# with the native build's kt90-hexcheck and talk to its simulator, and the release finds
# the native build's objects in ccache, so it comes first, while the rest of the packages
# install (Wine, MinGW, clang, ...). The cases mostly wait (a version-up's pauses, Wine, the
# guest) and nothing waits by spinning, so the stages share the machine: what one leaves
# idle while it waits, another's compiling and computing takes.
# Each stage prints its time as it ends and leaves its cases in build/junit/STAGE.xml; the
# last line counts every case of every stage, a stage that left no results as one failed.
# KT90_KERNEL_RUNS_32BIT=0 runs the stages of a kernel without 32-bit code (the x86_64
# twin under Wine, the product in the QEMU guest) on any machine.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/logs build/junit
rm -f build/junit/*.xml build/logs/*.status
bash scripts/setup.sh build >build/logs/setup.log 2>&1 || { tail -n 20 build/logs/setup.log; exit 1; }
source scripts/ccache.sh
runs32=${KT90_KERNEL_RUNS_32BIT:-}
[ -n "$runs32" ] || { /lib/ld-linux.so.2 --help >/dev/null 2>&1 && runs32=1 || runs32=0; }
export KT90_KERNEL_RUNS_32BIT=$runs32

# Wine runs the product where this kernel runs 32-bit code; elsewhere the x86_64 twin
# (win64) runs the scenarios under Wine and the product its share in a QEMU guest.
stages="native win32"
[ "$runs32" = 1 ] || stages+=" win64"
stages+=" tsan asan fuzz plain release"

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

# stage NAME: runs the stage, its status and time left in its log folder.
stage() {
  local begun=$SECONDS
  cmake --workflow --preset "$1" >>"build/logs/$1.log" 2>&1
  echo "$? $((SECONDS - begun))" >"build/logs/$1.status"
}

# done_stage NAME: the stage's line, and its failures' lines from its log.
done_stage() {
  local status seconds
  read -r status seconds <"build/logs/$1.status"
  count "$1" "$status"
  printf '%-8s %4d s  %s\n' "$1" "$seconds" "$([ "$status" -eq 0 ] && echo ok || echo FAILED)"
  [ "$status" -eq 0 ] || grep -E '\*\*\*(Failed|Timeout|Exception)|^FAILED:|error:|Failure$' "build/logs/$1.log" | tail -n 20
}

started=$SECONDS
for s in $stages; do : >"build/logs/$s.log"; done
bash scripts/setup.sh tests >>build/logs/setup.log 2>&1 &
setup=$!
{ cmake --preset native && cmake --build --preset native; } >build/logs/native.log 2>&1
wait "$setup" || { tail -n 20 build/logs/setup.log; exit 1; }
for s in $stages; do stage "$s" & done
running=($stages)
while [ ${#running[@]} -gt 0 ]; do
  wait -n
  still=()
  for s in "${running[@]}"; do
    if [ -f "build/logs/$s.status" ]; then done_stage "$s"; else still+=("$s"); fi
  done
  running=("${still[@]}")
done
printf '%-8s %4d s\n' "all" $((SECONDS - started))
for f in "${failures[@]}"; do echo "FAILED: $f"; done
[ "$skipped" -eq 0 ] || echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
