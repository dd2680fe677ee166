#!/usr/bin/env bash
# The whole test run: installs what is missing, builds every flavour, runs the native
# suite plain and under the sanitizers, runs the fuzz targets briefly, checks the release,
# and runs the Windows program under Wine: the x86_64 twin on this machine, the 32-bit
# product in a QEMU guest where this kernel runs no 32-bit code.
#
# The suites mostly wait (the version-up's pauses, time-outs), so the run keeps both cores
# busy in two lanes:
# - the tests, at normal priority: the native suite and its cases that judge timing finely
#   (one at a time, see tests/CMakeLists.txt), then the two sanitizer suites side by side
#   (each from when it is built) and their cases that judge timing finely, the Wine
#   scenarios on this machine, and last the scenarios in the guest;
# - everything else, in the background at the idle scheduling class (SCHED_IDLE), which
#   runs only on cycles the tests leave and gives way the moment one of them wakes: the
#   builds after the first, the release and its checks, a plain build with Make, the
#   guest's setup, the cases in the virtual world (label virtual: exact whatever the load,
#   but busy), and at the end, beside the guest, the fuzz targets (each for a set time, on
#   the cycles the guest leaves).
# Ends with when each stage started, the time it took, how busy the machine was
# meanwhile, and one line "N passed, M failed" over all of it.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/logs
stages=build/logs/stages
: >"$stages"
run_started=$SECONDS

# cpu_ticks: the machine's busy and total CPU time so far, in ticks of all cores.
cpu_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }

# timed NAME COMMAND...: runs COMMAND and notes when it started, how long it took and how
# busy the machine was meanwhile (100% is every core).
timed() {
  local name=$1 started=$SECONDS status busy0 total0 busy1 total1
  shift
  read -r busy0 total0 < <(cpu_ticks)
  "$@"
  status=$?
  read -r busy1 total1 < <(cpu_ticks)
  printf '%-36s at %4d s %5d s  %3d%% busy%s\n' "$name" $((started - run_started)) \
    $((SECONDS - started)) \
    $(((busy1 - busy0) * 100 / (total1 - total0 + 1))) \
    "$([ $status -eq 0 ] || echo "  (failed)")" >>"$stages"
  return $status
}

timed "setup" bash scripts/setup.sh tests || exit 1
source scripts/ccache.sh

passed=0
failed=0
failures=()
fail() { failures+=("$1"); failed=$((failed + ${2:-1})); }

# ctest_run FLAVOUR LOG ARGS...: one ctest over build/FLAVOUR; prints "failed total".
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

# suite FLAVOUR SLOTS: the flavour's real-time cases that may overlap, with the cores in
# tests/spin-slots-SLOTS.json for the cases that spin.
suite() {
  local flavour=$1 slots=$2
  ctest_run "$flavour" "build/logs/ctest-$flavour.log" -j 8 -LE 'exclusive|virtual' \
    --resource-spec-file "$PWD/tests/spin-slots-$slots.json" >"build/logs/suite-$flavour.counts"
}

# alone FLAVOUR: the flavour's cases that judge timing finely, one at a time, beside no
# other test.
alone() {
  ctest_run "$1" "build/logs/ctest-$1-alone.log" -L exclusive >"build/logs/alone-$1.counts"
}

# virtual_cases FLAVOUR: the flavour's cases in the virtual world (label virtual). Their
# verdicts hold however busy the machine is, but they keep the cores busy: they run in
# the background lane, on the cycles the real-time cases leave. Four at a time: under
# ThreadSanitizer a case's threads often all wait on each other, and two leave the cores
# half idle.
virtual_cases() {
  ctest_run "$1" "build/logs/ctest-$1-virtual.log" -L virtual -j 4 >"build/logs/virtual-$1.counts"
}

# count_suite FLAVOUR: adds what the suite's three runs counted.
count_suite() {
  local flavour=$1 run log counts
  for run in suite alone virtual; do
    log=build/logs/ctest-$flavour.log
    [ "$run" = suite ] || log=build/logs/ctest-$flavour-$run.log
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

# count_runner NAME LOG: adds the "N passed, M failed" that closes a scenario runner's LOG.
count_runner() {
  local name=$1 line p f
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$2" 2>/dev/null | tail -n 1)
  if [ -z "$line" ]; then
    fail "$name did not run"
    return
  fi
  p=${line%% passed*}
  f=${line#*, }
  f=${f%% failed*}
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$f" -eq 0 ] || failures+=("$name: $f failed")
}

built() { [ -f "build/logs/built-$1" ]; }

# await_file FILE PID: until FILE exists, or the lane that would make it (PID) has ended.
await_file() {
  while [ ! -f "$1" ] && kill -0 "$2" 2>/dev/null; do sleep 1; done
}

# await NAME: until the background lane is done with NAME, whatever its outcome.
await() { await_file "build/logs/done-$1" "$background"; }

# build_flavour FLAVOUR: scripts/build.sh FLAVOUR, leaving build/logs/built-FLAVOUR when it
# succeeded and build/logs/done-FLAVOUR in any case.
build_flavour() {
  timed "build $1" bash scripts/build.sh "$1" >"build/logs/build-$1.log" 2>&1 &&
    touch "build/logs/built-$1"
  touch "build/logs/done-$1"
}

# The product from another folder of images carries those, not the stand-ins: what a
# build with the vendor's files does. The second set is the generator's with another
# seed; only the firmware library and the resources differ from the first build, and
# ccache gives it the rest.
build_other_set() {
  local other_set=$PWD/build/other-image-set log=build/logs/build-win32-other-set.log
  built win32 || return 1
  python3 tools/make_standin_firmware.py --seed 0x13579BDF "$other_set" >/dev/null &&
    KT90_BUILD_DIR=build/win32-other-set bash scripts/build.sh win32 \
      "-DKT90_FIRMWARE_DIR=$other_set" >"$log" 2>&1 &&
    grep -q "Firmware: vendor image set embedded from $other_set" "$log" &&
    python3 tests/firmware_embedded_check.py build/win32-other-set/kt90rx-downloader.exe \
      "$other_set" resources/firmware >>"$log" 2>&1
}

# Wine runs the i686 program where the kernel runs 32-bit code, else the x86_64 twin.
# Where it cannot, the product itself runs the guest's scenarios in a QEMU guest, the twin
# the rest.
if /lib/ld-linux.so.2 --help >/dev/null 2>&1; then wine_flavour=win32; else wine_flavour=win64; fi
guest_scenarios="happy_path escape_abort stand_in_refused"
[ "$wine_flavour" = win64 ] || guest_scenarios=""
# The Windows builds this run makes, and so owes: the x86_64 twin only for Wine on a
# kernel that runs no 32-bit code.
windows_builds=win32
[ "$wine_flavour" = win64 ] && windows_builds+=" win64"

guest_stage() {
  [ -f build/logs/vm-ready ] || {
    tail -n 20 build/logs/setup-vm.log
    echo "0 passed, 1 failed"
    return 1
  }
  WINE_SCENARIOS="$guest_scenarios" bash tests/vm/run.sh build/win32 \
    build/native/sim/kt90rx-sim resources/firmware build/vm-out
}

# with_ccache COMMAND...: COMMAND with CMake taking ccache from the environment, as from a
# user's own shell: the command lines stay as they are, and what an earlier run compiled
# (in any clone) is not compiled again.
with_ccache() {
  if [ -n "$ccache_found" ]; then
    env CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  else
    "$@"
  fi
}

# A person's own build: the default generator (Makefiles, which make no output folder by
# themselves), a build type of their choosing, warnings left as warnings.
build_plain() {
  with_ccache cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release >build/logs/build-plain.log 2>&1 &&
    with_ccache cmake --build build/plain -j 2 >>build/logs/build-plain.log 2>&1
}

# The release as people download it: the Debian package installed into an empty root,
# and the Windows zip's members and version.
release_checks() {
  bash tests/release/deb_check.sh dist/*.deb && python3 tests/release/zip_check.py dist/*.zip .
}

# The background lane, in the order the tests need its work, on the cycles they leave:
# what it starts inherits the idle class.
background_lane() {
  local flavour
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
  # The two sanitizer builds side by side: their suites start together, so neither waits
  # for the other's build after its own is done.
  for flavour in asan tsan; do
    built "$flavour" || build_flavour "$flavour" &
  done
  wait
  for flavour in "$wine_flavour" win32; do
    built "$flavour" || build_flavour "$flavour"
  done
  build_flavour fuzz
  timed "build win32 with a second image set" build_other_set &&
    touch build/logs/built-win32-other-set
  timed "build release (dist/)" with_ccache bash scripts/release.sh >build/logs/build-release.log 2>&1 &&
    touch build/logs/built-release &&
    timed "release checks" release_checks >build/logs/release-checks.log 2>&1 &&
    touch build/logs/release-checks-passed
  timed "build plain (Makefiles, Release)" build_plain && touch build/logs/built-plain
  if [ -n "$guest_scenarios" ]; then
    bash scripts/setup.sh vm >build/logs/setup-vm.log 2>&1 && touch build/logs/vm-ready
  fi
  touch build/logs/done-vm
  # The fuzz targets run for a set time: they wait for the last of the tests, the guest,
  # whose emulated cores leave some of the machine idle, and not for the virtual cases.
  {
    await_file build/logs/reached-guest "$tests_pid"
    built fuzz && timed "fuzz" bash scripts/fuzz.sh 20 >build/logs/fuzz.log 2>&1
  } &
  for flavour in native asan tsan; do
    built "$flavour" && timed "virtual cases $flavour" virtual_cases "$flavour"
  done
  wait
}

rm -f build/logs/built-* build/logs/done-* build/logs/reached-* build/logs/suite-*.counts build/logs/alone-*.counts \
  build/logs/virtual-*.counts \
  build/logs/release-checks-passed build/logs/vm-ready build/logs/wine-*.log build/logs/fuzz.log

echo "== native: build"
if timed "build native" bash scripts/build.sh native >build/logs/build-native.log 2>&1; then
  touch build/logs/built-native
else
  tail -n 30 build/logs/build-native.log
fi

tests_pid=$$
background_lane &
background=$!

if built native; then
  echo "== native: tests (the other builds go on in the background)"
  timed "tests native" suite native 2-cores
  # Its lone cases next, while the sanitizer builds take the cycles they leave.
  echo "== native: the cases that run alone, one at a time"
  timed "tests alone native" alone native
fi

echo "== asan and tsan: tests, side by side, each once it is built"
sanitizers=()
for flavour in asan tsan; do
  await "$flavour"
  if built "$flavour"; then
    timed "tests $flavour" suite "$flavour" 1-core &
    sanitizers+=($!)
  fi
done
for pid in "${sanitizers[@]}"; do wait "$pid"; done

# wine_runner K: one of two runs that share the scenarios on this machine out between
# them, each on a display and in a Wine prefix of its own.
wine_runner() {
  env WINE_SKIP="$guest_scenarios" WINE_CLAIMS="$PWD/build/wine-claims" bash tests/wine/run.sh \
    "build/$wine_flavour" build/native/sim/kt90rx-sim resources/firmware "build/wine-out-$1" \
    >"build/logs/wine-$1.log" 2>&1
}

# The scenarios mostly wait for the program's pauses: two runs side by side.
wine_stage() {
  local runners=()
  rm -rf build/wine-claims
  wine_runner 1 &
  runners+=($!)
  wine_runner 2 &
  runners+=($!)
  wait "${runners[@]}"
  cat build/logs/wine-1.log build/logs/wine-2.log
}

echo "== asan and tsan: the cases that run alone, one build after the other"
for flavour in asan tsan; do
  built "$flavour" && timed "tests alone $flavour" alone "$flavour"
done

await "$wine_flavour"
if built "$wine_flavour" && built native; then
  echo "== $wine_flavour: Wine end-to-end, two runs side by side"
  timed "wine ($wine_flavour)" wine_stage
fi

touch build/logs/reached-guest
# On a machine where nothing has been built yet, the Wine stage can end before the
# product's build does.
[ -n "$guest_scenarios" ] && await win32
if [ -n "$guest_scenarios" ] && built win32; then
  echo "== win32: Wine in a QEMU guest (the fuzz targets in the background)"
  await vm
  timed "wine in the guest (win32)" guest_stage >build/logs/wine-guest.log 2>&1
fi

echo "== waiting for the background lane"
wait "$background"
# Only the builds this run makes are owed: win64 exists for Wine where the kernel runs no
# 32-bit code.
for flavour in native asan tsan fuzz $windows_builds win32-other-set release plain; do
  built "$flavour" || { fail "$flavour build"; tail -n 30 "build/logs/build-$flavour.log" 2>/dev/null; }
done
built win32 && passed=$((passed + 1))
built win32-other-set && passed=$((passed + 1))
built plain && passed=$((passed + 1))
# Each Windows build carries the application manifest (asInvoker, Common Controls 6,
# PerMonitorV2, the Windows versions it was made for).
for flavour in $windows_builds; do
  built "$flavour" || continue
  if python3 tests/manifest_check.py "build/$flavour/kt90rx-downloader.exe"; then
    passed=$((passed + 1))
  else
    fail "manifest ($flavour)"
  fi
done
for flavour in native asan tsan; do built "$flavour" && count_suite "$flavour"; done

if built "$wine_flavour"; then
  count_runner "wine ($wine_flavour), first run" build/logs/wine-1.log
  count_runner "wine ($wine_flavour), second run" build/logs/wine-2.log
fi
if [ -n "$guest_scenarios" ] && built win32; then
  echo "== win32: Wine end-to-end in a QEMU guest (the product, on a kernel that runs 32-bit code)"
  cat build/logs/wine-guest.log
  count_runner "wine in the guest (win32)" build/logs/wine-guest.log
fi

if built fuzz; then
  echo "== fuzz: each target for a short bounded run"
  cat build/logs/fuzz.log
  fuzz_ok=$(grep -c 'no finding' build/logs/fuzz.log)
  passed=$((passed + fuzz_ok))
  fuzz_targets=$(ls fuzz/fuzz_*.cpp | wc -l)
  [ "$fuzz_ok" -eq "$fuzz_targets" ] || fail "fuzz" $((fuzz_targets - fuzz_ok))
fi

if built release; then
  echo "== release: the package and the zip of dist/"
  if [ -f build/logs/release-checks-passed ]; then
    passed=$((passed + 1))
  else
    cat build/logs/release-checks.log
    fail "release checks"
  fi
fi

echo
echo "Time per stage (the background lane's stages overlap the tests):"
cat "$stages"
printf '%-36s %5d s\n' "whole run" $((SECONDS - run_started))
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
