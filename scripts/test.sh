#!/usr/bin/env bash
# The whole test run: installs what is missing, builds every flavour, runs the native
# suite plain and under the sanitizers, runs the fuzz targets briefly, builds the Windows
# program and runs it under Wine.
#
# The suites mostly wait (the version-up's pauses, time-outs), so the run overlaps what can
# share the two cores: the builds after the first go on at the lowest priority while the
# native suite runs; the two sanitizer suites run side by side, each from when it is built; inside a suite, cases that
# only wait run in parallel, cases that run the program (whose waits spin) each on a core
# of its own, never more of them at once than the machine has cores, and cases that judge
# timing finely alone at the end (see tests/CMakeLists.txt).
# Ends with the time each stage took and one line "N passed, M failed" over all suites.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/logs
stages=build/logs/stages
: >"$stages"
run_started=$SECONDS

# timed NAME COMMAND...: runs COMMAND and notes how long it took.
timed() {
  local name=$1 started=$SECONDS status
  shift
  "$@"
  status=$?
  printf '%-34s %5d s%s\n' "$name" $((SECONDS - started)) \
    "$([ $status -eq 0 ] || echo "  (failed)")" >>"$stages"
  return $status
}

timed "setup" bash scripts/setup.sh tests || exit 1

passed=0
failed=0
failures=()
fail() { failures+=("$1"); failed=$((failed + ${2:-1})); }

# ctest_run FLAVOUR LOG ARGS...: one ctest over build/FLAVOUR; prints "passed failed".
ctest_run() {
  local flavour=$1 log=$2
  shift 2
  ctest --test-dir "build/$flavour" --output-on-failure --timeout 600 "$@" >"$log" 2>&1
  local counts
  counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log")
  if [ -z "$counts" ]; then
    grep -q 'No tests were found' "$log" && echo "0 0" && return
    echo "missing"
    return
  fi
  echo "$counts"
}

# suite FLAVOUR CORES: the flavour's cases that may overlap, with CORES cores for the cases
# that spin.
suite() {
  local flavour=$1 cores=$2
  ctest_run "$flavour" "build/logs/ctest-$flavour.log" -j 6 -LE exclusive \
    --resource-spec-file "$PWD/tests/cores-$cores.json" >"build/logs/suite-$flavour.counts"
}

# alone FLAVOUR: the flavour's cases that judge timing finely, one at a time, while nothing
# else runs.
alone() {
  ctest_run "$1" "build/logs/ctest-$1-alone.log" -L exclusive >"build/logs/alone-$1.counts"
}

# count_suite FLAVOUR: adds what the suite's two runs counted.
count_suite() {
  local flavour=$1 run log counts
  for run in suite alone; do
    log=build/logs/ctest-$flavour.log
    [ "$run" = alone ] && log=build/logs/ctest-$flavour-alone.log
    counts=$(cat "build/logs/$run-$flavour.counts" 2>/dev/null)
    if [ -z "$counts" ] || [ "$counts" = missing ]; then
      fail "$flavour tests ($run) did not run"
      continue
    fi
    read -r fails total <<<"$counts"
    passed=$((passed + total - fails))
    failed=$((failed + fails))
    echo "== $flavour ($run): $((total - fails)) of $total passed"
    [ "$fails" -eq 0 ] && continue
    failures+=("$flavour ($run): $fails failed")
    cat "$log"
  done
}

built() { [ -f "build/logs/built-$1" ]; }

# await_build NAME: until the later builds are done with NAME, whatever its outcome.
await_build() {
  while [ ! -f "build/logs/done-$1" ] && kill -0 "$builder" 2>/dev/null; do sleep 1; done
}

# Builds that the later stages need, one after the other at the lowest priority, each
# leaving build/logs/built-NAME when it succeeded.
later_builds() {
  local flavour
  for flavour in asan tsan fuzz win32 win64; do
    timed "build $flavour" nice -n 19 bash scripts/build.sh "$flavour" \
      >"build/logs/build-$flavour.log" 2>&1 && touch "build/logs/built-$flavour"
    touch "build/logs/done-$flavour"
  done
  # The product from another folder of images carries those, not the stand-ins: what a
  # build with the vendor's files does. The second set is the generator's with another
  # seed; only the firmware library and the resources differ from the first build.
  local other_set=$PWD/build/other-image-set log=build/logs/build-win32-other-set.log
  timed "build win32 with a second image set" nice -n 19 bash -c '
    python3 tools/make_standin_firmware.py --seed 0x13579BDF "$1" >/dev/null &&
    KT90_BUILD_DIR=build/win32-other-set bash scripts/build.sh win32 "-DKT90_FIRMWARE_DIR=$1" >"$2" 2>&1 &&
    grep -q "Firmware: vendor image set embedded from $1" "$2" &&
    python3 tests/firmware_embedded_check.py build/win32-other-set/kt90rx-downloader.exe \
      "$1" resources/firmware >>"$2" 2>&1' _ "$other_set" "$log" &&
    touch build/logs/built-win32-other-set
  timed "build release (dist/)" nice -n 19 bash scripts/release.sh >build/logs/build-release.log 2>&1 &&
    touch build/logs/built-release
}

rm -f build/logs/built-* build/logs/done-* build/logs/suite-*.counts build/logs/alone-*.counts

echo "== native: build"
if timed "build native" bash scripts/build.sh native >build/logs/build-native.log 2>&1; then
  touch build/logs/built-native
else
  tail -n 30 build/logs/build-native.log
fi

later_builds &
builder=$!

if built native; then
  echo "== native: tests (the other builds go on meanwhile)"
  timed "tests native" suite native 2
fi

echo "== asan and tsan: tests, side by side, each once it is built"
sanitizers=()
for flavour in asan tsan; do
  await_build "$flavour"
  if built "$flavour"; then
    timed "tests $flavour" suite "$flavour" 1 &
    sanitizers+=($!)
  fi
done
for pid in "${sanitizers[@]}"; do wait "$pid"; done

wait "$builder"
for flavour in native asan tsan fuzz win32 win64 win32-other-set release; do
  built "$flavour" || { fail "$flavour build"; tail -n 30 "build/logs/build-$flavour.log" 2>/dev/null; }
done
built win32 && passed=$((passed + 1))
built win32-other-set && passed=$((passed + 1))

echo "== the cases that run alone, one build after the other"
for flavour in native asan tsan; do
  built "$flavour" && timed "tests alone $flavour" alone "$flavour"
done
for flavour in native asan tsan; do built "$flavour" && count_suite "$flavour"; done

if built fuzz; then
  echo "== fuzz: each target for a short bounded run"
  timed "fuzz" bash scripts/fuzz.sh 20 | tee build/logs/fuzz.log
  fuzz_ok=$(grep -c 'no finding' build/logs/fuzz.log)
  passed=$((passed + fuzz_ok))
  [ "$fuzz_ok" -eq 4 ] || fail "fuzz" $((4 - fuzz_ok))
fi

# The release as people download it: the Debian package installed into an empty root,
# and the Windows zip's members and version.
if built release; then
  echo "== release: the package and the zip of dist/"
  if timed "release checks" bash -c 'bash tests/release/deb_check.sh dist/*.deb &&
       python3 tests/release/zip_check.py dist/*.zip .'; then
    passed=$((passed + 1))
  else
    fail "release checks"
  fi
fi

# Wine runs the i686 program where the kernel runs 32-bit code, else the x86_64 twin.
# Where it cannot, the product itself runs the guest's scenarios in a QEMU guest (below),
# the twin the rest.
if /lib/ld-linux.so.2 --help >/dev/null 2>&1; then wine_flavour=win32; else wine_flavour=win64; fi
guest_scenarios="happy_path escape_abort stand_in_refused"
[ "$wine_flavour" = win64 ] || guest_scenarios=""

# wine_stage NAME LOG COMMAND...: runs a Wine scenario runner and adds what it counted.
wine_stage() {
  local name=$1 log=$2 line p f
  shift 2
  timed "$name" "$@" 2>&1 | tee "$log"
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    p=${line%% passed*}; f=${line#*, }; f=${f%% failed*}
    passed=$((passed + p)); failed=$((failed + f))
    [ "$f" -eq 0 ] || failures+=("$name: $f failed")
  else
    fail "$name did not run"
  fi
}

if built "$wine_flavour"; then
  echo "== $wine_flavour: Wine end-to-end"
  wine_stage "wine ($wine_flavour)" build/logs/wine.log env WINE_SKIP="$guest_scenarios" \
    bash tests/wine/run.sh "build/$wine_flavour" build/native/sim/kt90rx-sim resources/firmware \
    build/wine-out
fi

if [ -n "$guest_scenarios" ] && built win32; then
  echo "== win32: Wine end-to-end in a QEMU guest (the product, on a kernel that runs 32-bit code)"
  if timed "setup vm" bash scripts/setup.sh vm >build/logs/setup-vm.log 2>&1; then
    wine_stage "wine in the guest (win32)" build/logs/wine-guest.log env \
      WINE_SCENARIOS="$guest_scenarios" bash tests/vm/run.sh build/win32 \
      build/native/sim/kt90rx-sim resources/firmware build/vm-out
  else
    tail -n 20 build/logs/setup-vm.log
    fail "setup vm"
  fi
fi

echo
echo "Time per stage (the builds after the first overlap the native tests):"
cat "$stages"
printf '%-34s %5d s\n' "whole run" $((SECONDS - run_started))
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
