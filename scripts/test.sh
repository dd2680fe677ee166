#!/usr/bin/env bash
# The whole test run: installs what is missing, builds every flavour, runs the native
# suite plain and under the sanitizers, runs the fuzz targets briefly, builds the Windows
# program and runs it under Wine.
# Ends with one line "N passed, M failed" over all the suites.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
mkdir -p build/logs
passed=0
failed=0
failures=()

ctest_stage() {
  local flavour=$1 log=build/logs/ctest-$1.log
  echo "== $flavour: build"
  if ! bash scripts/build.sh "$flavour"; then
    failures+=("$flavour build"); failed=$((failed + 1)); return
  fi
  echo "== $flavour: tests"
  ctest --test-dir "build/$flavour" --output-on-failure --timeout 600 2>&1 | tee "$log"
  local total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$log")
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log")
  if [ -z "$total" ]; then
    failures+=("$flavour tests did not run"); failed=$((failed + 1)); return
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  [ "$fails" -eq 0 ] || failures+=("$flavour: $fails failed")
}

ctest_stage native
ctest_stage asan
ctest_stage tsan

echo "== fuzz: each target for a short bounded run"
bash scripts/fuzz.sh 20 | tee build/logs/fuzz.log
fuzz_ok=$(grep -c 'no finding' build/logs/fuzz.log)
passed=$((passed + fuzz_ok))
if [ "$fuzz_ok" -ne 4 ]; then failed=$((failed + 4 - fuzz_ok)); failures+=("fuzz"); fi

echo "== win32: build (the product)"
if bash scripts/build.sh win32; then passed=$((passed + 1)); else failures+=("win32 build"); failed=$((failed + 1)); fi

# The product built from another folder of images carries those, not the stand-ins: what
# a build with the vendor's files does. The second set is the generator's with another seed.
echo "== win32: build with a second image set"
other_set=$PWD/build/other-image-set
log=build/logs/win32-other-set.log
if python3 tools/make_standin_firmware.py --seed 0x13579BDF "$other_set" >/dev/null &&
   KT90_BUILD_DIR=build/win32-other-set bash scripts/build.sh win32 \
     "-DKT90_FIRMWARE_DIR=$other_set" 2>&1 | tee "$log" &&
   grep -q "Firmware: vendor image set embedded from $other_set" "$log" &&
   python3 tests/firmware_embedded_check.py build/win32-other-set/kt90rx-downloader.exe \
     "$other_set" resources/firmware; then
  passed=$((passed + 1))
else
  failures+=("win32 build with a second image set"); failed=$((failed + 1))
fi

# Wine runs the i686 program where the kernel runs 32-bit code, else the x86_64 twin.
if /lib/ld-linux.so.2 --help >/dev/null 2>&1; then wine_flavour=win32; else wine_flavour=win64; fi
# Where it cannot, the product itself runs these in a QEMU guest (below), the twin the rest.
guest_scenarios="happy_path escape_abort stand_in_refused"
[ "$wine_flavour" = win64 ] || guest_scenarios=""
echo "== $wine_flavour: Wine end-to-end"
if bash scripts/build.sh "$wine_flavour"; then
  log=build/logs/wine.log
  WINE_SKIP=$guest_scenarios bash tests/wine/run.sh "build/$wine_flavour" \
    build/native/sim/kt90rx-sim resources/firmware build/wine-out 2>&1 | tee "$log"
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    p=${line%% passed*}; f=${line#*, }; f=${f%% failed*}
    passed=$((passed + p)); failed=$((failed + f))
    [ "$f" -eq 0 ] || failures+=("wine: $f failed")
  else
    failures+=("wine tests did not run"); failed=$((failed + 1))
  fi
else
  failures+=("$wine_flavour build"); failed=$((failed + 1))
fi

if [ -n "$guest_scenarios" ]; then
  echo "== win32: Wine end-to-end in a QEMU guest (the product, on a kernel that runs 32-bit code)"
  log=build/logs/wine-guest.log
  { bash scripts/setup.sh vm >/dev/null &&
    WINE_SCENARIOS=$guest_scenarios bash tests/vm/run.sh build/win32 build/native/sim/kt90rx-sim \
      resources/firmware build/vm-out; } 2>&1 | tee "$log"
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    p=${line%% passed*}; f=${line#*, }; f=${f%% failed*}
    passed=$((passed + p)); failed=$((failed + f))
    [ "$f" -eq 0 ] || failures+=("wine in the guest: $f failed")
  else
    failures+=("wine in the guest did not run"); failed=$((failed + 1))
  fi
fi

for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
